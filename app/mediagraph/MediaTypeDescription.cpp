// DirectShow::nMediaType::GetDescription: the line source selection writes
// to the log for every media type it meets.
#include "nMediaType.h"

#include <dvdmedia.h>

#include "GuidNames.h"

namespace DirectShow {

namespace {

// "W x H, B bits\r\n" of a bitmap header at offset, when the block holds
// the whole header structure it is read as.
CString PictureDetail(const AM_MEDIA_TYPE& type, ULONG headerSize, ULONG bitmapOffset)
{
    CString detail;
    if (type.pbFormat && type.cbFormat >= headerSize) {
        const BITMAPINFOHEADER* bitmap = reinterpret_cast<const BITMAPINFOHEADER*>(type.pbFormat + bitmapOffset);
        detail.Format("%d x %d, %d bits\r\n", static_cast<int>(bitmap->biWidth), static_cast<int>(bitmap->biHeight),
                      static_cast<int>(bitmap->biBitCount));
    }
    return detail;
}

}  // namespace

CString nMediaType::GetDescription() const
{
    char types[2 * GuidNameBufferSize + 2] = {};
    GetMediaTypeText(types, this);
    char format[GuidNameBufferSize] = {};
    GetFormatTypeName(format, this, static_cast<int>(sizeof(format)));

    CString detail;
    if (majortype == MEDIATYPE_Video) {
        if (formattype == FORMAT_VideoInfo)
            detail = PictureDetail(*this, sizeof(VIDEOINFOHEADER), offsetof(VIDEOINFOHEADER, bmiHeader));
        else if (formattype == FORMAT_VideoInfo2)
            detail = PictureDetail(*this, sizeof(VIDEOINFOHEADER2), offsetof(VIDEOINFOHEADER2, bmiHeader));
        else if (formattype == FORMAT_MPEGVideo)
            detail = "MPEG1\r\n";
        else if (formattype == FORMAT_MPEG2Video)
            detail = "MPEG2\r\n";
    } else if (majortype == MEDIATYPE_Interleaved && formattype != FORMAT_DvInfo) {
        detail = "Illegal Combination Type/Format";
    }

    CString text;
    text.Format("MediaType: %s - %s - %s", types, format, static_cast<const char*>(detail));
    return text;
}

}  // namespace DirectShow
