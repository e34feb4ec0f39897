/*
 * Translates between DirectShow video types and plain picture layouts, with one subtype table
 * serving both directions. DescribeVideoFrame reads a type's bitmap header and works out planes,
 * strides and total bytes. MakeVideoInfoType fills such a header and runs DescribeVideoFrame on it
 * to learn the image size. The frame time helpers reach the same field in both versions of the
 * video header.
 */
#include "VideoFrameLayout.h"

#include <dvdmedia.h>
#include <uuids.h>

#include <cstdlib>

namespace {

struct SubtypeInfo {
    const GUID* subtype;
    int bits;
    bool rgb;
    bool planar;
    DWORD compression;
};

// For planar formats bits is the average over all planes, 12 for 4:2:0. The compression value is
// written into new types but not compared when a type is described.
const SubtypeInfo kSubtypes[] = {
    {&MEDIASUBTYPE_RGB555, 16, true, false, BI_RGB},
    {&MEDIASUBTYPE_RGB565, 16, true, false, BI_BITFIELDS},
    {&MEDIASUBTYPE_RGB24, 24, true, false, BI_RGB},
    {&MEDIASUBTYPE_RGB32, 32, true, false, BI_RGB},
    {&MEDIASUBTYPE_ARGB32, 32, true, false, BI_RGB},
    {&MEDIASUBTYPE_YUY2, 16, false, false, MAKEFOURCC('Y', 'U', 'Y', '2')},
    {&MEDIASUBTYPE_UYVY, 16, false, false, MAKEFOURCC('U', 'Y', 'V', 'Y')},
    {&MEDIASUBTYPE_YV12, 12, false, true, MAKEFOURCC('Y', 'V', '1', '2')},
    {&MEDIASUBTYPE_I420, 12, false, true, MAKEFOURCC('I', '4', '2', '0')},
    {&MEDIASUBTYPE_IYUV, 12, false, true, MAKEFOURCC('I', 'Y', 'U', 'V')},
};

const SubtypeInfo* Find(const GUID& subtype)
{
    for (const SubtypeInfo& s : kSubtypes)
        if (IsEqualGUID(*s.subtype, subtype))
            return &s;
    return nullptr;
}

}  // namespace

bool DescribeVideoFrame(const AM_MEDIA_TYPE* pmt, VideoFrameLayout* layout)
{
    if (!pmt || !layout || !IsEqualGUID(pmt->majortype, MEDIATYPE_Video))
        return false;
    const SubtypeInfo* info = Find(pmt->subtype);
    const BITMAPINFOHEADER* bih = GetBitmapHeader(pmt);
    if (!info || !bih || bih->biWidth <= 0 || bih->biHeight == 0)
        return false;
    // Built in a local copy, so the caller's layout stays untouched when a check below fails.
    VideoFrameLayout l;
    l.subtype = pmt->subtype;
    l.width = bih->biWidth;
    l.height = std::abs(bih->biHeight);
    if (info->rgb && bih->biBitCount != info->bits)
        return false;
    // Chroma is shared by two pixels across, and in the planar formats by two lines as well, so
    // odd sizes have no exact layout.
    if (!info->rgb && (l.width % 2 != 0 || (info->planar && l.height % 2 != 0)))
        return false;
    // A positive height means bottom-up rows for RGB only; YUV pictures count as top-down whatever
    // the sign.
    l.bottomUp = info->rgb && bih->biHeight > 0;
    if (info->planar) {
        // The planes follow each other without padding: 8x4 has 32 luma bytes, then chroma at 32
        // and 40, 48 bytes in all. Plane 1 is the first in memory, which is V for YV12 and U for
        // I420.
        const int ySize = l.width * l.height;
        const int cSize = ySize / 4;
        l.planeCount = 3;
        l.planes[0] = {0, l.width, l.width, l.height};
        l.planes[1] = {ySize, l.width / 2, l.width / 2, l.height / 2};
        l.planes[2] = {ySize + cSize, l.width / 2, l.width / 2, l.height / 2};
        l.frameBytes = ySize + 2 * cSize;
    } else {
        l.bytesPerPixel = info->bits / 8;
        // DIB rows are padded to whole DWORDs.
        const int stride = ((l.width * info->bits + 31) / 32) * 4;
        l.planeCount = 1;
        // Stride and used bytes can differ: a 5 pixel RGB24 row uses 15 bytes of a 16 byte stride.
        l.planes[0] = {0, stride, l.width * l.bytesPerPixel, l.height};
        l.frameBytes = stride * l.height;
    }
    *layout = l;
    return true;
}

REFERENCE_TIME* AvgTimePerFrameField(AM_MEDIA_TYPE* pmt)
{
    if (!pmt || !pmt->pbFormat)
        return nullptr;
    // The size check comes before the cast, so the field surely lies inside the block. The pointer
    // returned leads into pmt's own format block and is valid only as long as that is.
    if (IsEqualGUID(pmt->formattype, FORMAT_VideoInfo) && pmt->cbFormat >= sizeof(VIDEOINFOHEADER))
        return &reinterpret_cast<VIDEOINFOHEADER*>(pmt->pbFormat)->AvgTimePerFrame;
    if (IsEqualGUID(pmt->formattype, FORMAT_VideoInfo2) && pmt->cbFormat >= sizeof(VIDEOINFOHEADER2))
        return &reinterpret_cast<VIDEOINFOHEADER2*>(pmt->pbFormat)->AvgTimePerFrame;
    return nullptr;
}

REFERENCE_TIME AvgTimePerFrameOf(const AM_MEDIA_TYPE* pmt)
{
    const REFERENCE_TIME* field = AvgTimePerFrameField(const_cast<AM_MEDIA_TYPE*>(pmt));
    return field ? *field : 0;
}

CMediaType MakeVideoInfoType(const GUID& subtype, int width, int height, REFERENCE_TIME avgTimePerFrame, bool topDown)
{
    CMediaType mt;
    const SubtypeInfo* info = Find(subtype);
    // An unknown subtype gives back an empty type, which callers can tell by its missing format
    // block.
    if (!info)
        return mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    // RGB565 states its masks behind the header, as VIDEOINFO does.
    const bool masks = info->compression == BI_BITFIELDS;
    const ULONG size = sizeof(VIDEOINFOHEADER) + (masks ? 3 * sizeof(DWORD) : 0);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(size));
    ZeroMemory(vih, size);
    if (masks) {
        DWORD* m = reinterpret_cast<DWORD*>(vih + 1);
        m[0] = 0xF800;
        m[1] = 0x07E0;
        m[2] = 0x001F;
    }
    vih->AvgTimePerFrame = avgTimePerFrame;
    BITMAPINFOHEADER& bih = vih->bmiHeader;
    bih.biSize = sizeof(BITMAPINFOHEADER);
    bih.biWidth = width;
    // Only RGB states its row order by the sign, so topDown has no effect on YUV types.
    bih.biHeight = (info->rgb && topDown) ? -height : height;
    bih.biPlanes = 1;
    bih.biBitCount = static_cast<WORD>(info->bits);
    bih.biCompression = info->compression;
    VideoFrameLayout layout;
    // Needs the subtype and the header fields above to be set already. If the size is refused,
    // such as an odd width for YUY2, biSizeImage stays 0 from the clearing and the type is
    // returned all the same.
    if (DescribeVideoFrame(&mt, &layout))
        bih.biSizeImage = layout.frameBytes;
    mt.SetSampleSize(bih.biSizeImage);
    mt.SetTemporalCompression(FALSE);
    return mt;
}
