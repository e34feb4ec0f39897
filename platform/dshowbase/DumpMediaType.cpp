/*
 * Writes the contents of an AM_MEDIA_TYPE to the debug trace and looks up text for media GUIDs.
 * MediaGuidName searches a static table; NameOf builds on it and falls back on FourCC or braced
 * text for a GUID the table lacks. DumpMediaType reads the format block as a video header or a
 * wave format, depending on the format type and the major type, and checks the block's size before
 * each of these reads. The media type is only read, and nothing is kept between calls.
 */
#include "DumpMediaType.h"

#include <dvdmedia.h>
#include <mmreg.h>
#include <uuids.h>
#include <stdio.h>

#include "DShowUtil.h"
#include "DebugTrace.h"
#include "dshow_subtypes.h"

namespace {

struct NamedGuid {
    const GUID* guid;
    const char* name;
};

// Stringises the identifier itself, so the text in the table is exactly the constant's name.
#define MVX_NAMED(g)                                                                                                   \
    {                                                                                                                  \
        &g, #g                                                                                                         \
    }
// Searched from the top, and the first match wins. GUID_NULL is listed so that an unset GUID
// yields a name and not a row of zeros in braces.
const NamedGuid kNames[] = {
    MVX_NAMED(MEDIATYPE_Video),
    MVX_NAMED(MEDIATYPE_Audio),
    MVX_NAMED(MEDIATYPE_Stream),
    MVX_NAMED(MEDIATYPE_MPEG2_PES),
    MVX_NAMED(MEDIATYPE_MPEG2_PACK),
    MVX_NAMED(MEDIATYPE_DVD_ENCRYPTED_PACK),
    MVX_NAMED(MEDIATYPE_AUXLine21Data),
    MVX_NAMED(MEDIATYPE_Text),
    MVX_NAMED(MEDIATYPE_Interleaved),
    MVX_NAMED(MEDIASUBTYPE_MPEG2_VIDEO),
    MVX_NAMED(MEDIASUBTYPE_MPEG1Packet),
    MVX_NAMED(MEDIASUBTYPE_MPEG1Payload),
    MVX_NAMED(MEDIASUBTYPE_MPEG1Video),
    MVX_NAMED(MEDIASUBTYPE_MPEG1System),
    MVX_NAMED(MEDIASUBTYPE_MPEG2_PROGRAM),
    MVX_NAMED(MEDIASUBTYPE_MPEG2_TRANSPORT),
    MVX_NAMED(MEDIASUBTYPE_MPEG2_AUDIO),
    MVX_NAMED(MEDIASUBTYPE_MPEG1Audio),
    MVX_NAMED(MEDIASUBTYPE_DOLBY_AC3),
    MVX_NAMED(MEDIASUBTYPE_DVD_LPCM_AUDIO),
    MVX_NAMED(MEDIASUBTYPE_PCM),
    MVX_NAMED(MEDIASUBTYPE_YV12),
    MVX_NAMED(MEDIASUBTYPE_I420),
    MVX_NAMED(MEDIASUBTYPE_IYUV),
    MVX_NAMED(MEDIASUBTYPE_YUY2),
    MVX_NAMED(MEDIASUBTYPE_UYVY),
    MVX_NAMED(MEDIASUBTYPE_RGB32),
    MVX_NAMED(MEDIASUBTYPE_ARGB32),
    MVX_NAMED(MEDIASUBTYPE_RGB24),
    MVX_NAMED(MEDIASUBTYPE_RGB565),
    MVX_NAMED(MEDIASUBTYPE_RGB555),
    MVX_NAMED(MEDIASUBTYPE_Line21_GOPPacket),
    MVX_NAMED(MEDIASUBTYPE_Line21_BytePair),
    MVX_NAMED(MEDIASUBTYPE_DVD_SUBPICTURE),
    MVX_NAMED(FORMAT_VideoInfo),
    MVX_NAMED(FORMAT_VideoInfo2),
    MVX_NAMED(FORMAT_MPEGVideo),
    MVX_NAMED(FORMAT_MPEG2Video),
    MVX_NAMED(FORMAT_WaveFormatEx),
    MVX_NAMED(FORMAT_None),
    MVX_NAMED(GUID_NULL),
};
#undef MVX_NAMED

// Compares everything but Data1, the one field in which FourCC subtypes differ; FourCCSubtype(0)
// supplies the common remainder.
bool IsFourCCFamily(const GUID& g)
{
    const GUID base = FourCCSubtype(0);
    return g.Data2 == base.Data2 && g.Data3 == base.Data3 && memcmp(g.Data4, base.Data4, 8) == 0;
}

// The name, else the FourCC text of a FourCC subtype, else braced text.
const char* NameOf(const GUID& g, char* buffer, size_t size)
{
    if (const char* name = MediaGuidName(g))
        return name;
    // A Data1 up to 0xFFFF is a plain number and not four characters, for example the wave format
    // tag 0x55, so it takes the braced form below.
    if (IsFourCCFamily(g) && g.Data1 > 0xFFFF) {
        // Data1 has no terminator, hence the limit of four characters. In little-endian memory
        // 0x44495658 lies as 58 56 49 44, which gives MEDIASUBTYPE_XVID.
        snprintf(buffer, size, "MEDIASUBTYPE_%.4s", reinterpret_cast<const char*>(&g.Data1));
    } else {
        // This form is the longest: 38 characters and the terminator, so a buffer needs 39 bytes
        // to hold it uncut.
        snprintf(buffer, size, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", (unsigned long)g.Data1, g.Data2,
                 g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                 g.Data4[7]);
    }
    return buffer;
}

}  // namespace

const char* MediaGuidName(const GUID& guid)
{
    for (const NamedGuid& n : kNames)
        if (IsEqualGUID(*n.guid, guid))
            return n.name;
    return nullptr;
}

void DumpMediaType(const char* label, const AM_MEDIA_TYPE* mt)
{
    // Level 2 is tested before any formatting, so a quiet trace costs only this check. With level
    // 2 off, the level 5 details are not reached either.
    if (!mt || !DbgCheckModuleLevel(LOG_TRACE, 2))
        return;
    char major[64], sub[64], format[64];
    NameOf(mt->majortype, major, sizeof major);
    NameOf(mt->subtype, sub, sizeof sub);
    NameOf(mt->formattype, format, sizeof format);
    DbgLogString(LOG_TRACE, 5, "");
    DbgLog((LOG_TRACE, 2, "%s  M type %s  S type %s", label ? label : "", major, sub));
    DbgLog((LOG_TRACE, 5, "Subtype description %s", sub));
    DbgLogString(LOG_TRACE, 5, mt->bTemporalCompression ? "Temporally compressed" : "Not temporally compressed");
    if (mt->bFixedSizeSamples)
        DbgLog((LOG_TRACE, 5, "Sample size %d", (int)mt->lSampleSize));
    else
        DbgLogString(LOG_TRACE, 5, "Variable size samples");

    const bool mpeg = mt->formattype == FORMAT_MPEGVideo || mt->formattype == FORMAT_MPEG2Video;
    const bool video = mpeg || mt->formattype == FORMAT_VideoInfo || mt->formattype == FORMAT_VideoInfo2;
    // Only the part in front of the bitmap header is needed here: 88 - 40 = 48 bytes. A block of
    // 60 bytes still gets its rectangles and rates logged, while GetBitmapHeader returns null for
    // it.
    if (video && mt->pbFormat && mt->cbFormat >= sizeof(VIDEOINFOHEADER) - sizeof(BITMAPINFOHEADER)) {
        // Rectangles and rates sit at the same places in every video block.
        const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
        // The frame time is in units of 100 ns and is cut to its low 32 bits; 333667, about 29.97
        // frames per second, fits easily.
        DbgLog((LOG_TRACE, 2, "Bitrate %d, AvgTimePerFrame %d", (int)vih->dwBitRate, (int)(DWORD)vih->AvgTimePerFrame));
        const RECT& s = vih->rcSource;
        const RECT& t = vih->rcTarget;
        DbgLog((LOG_TRACE, 5, "Source rectangle (Left %d Top %d Right %d Bottom %d)", (int)s.left, (int)s.top,
                (int)s.right, (int)s.bottom));
        DbgLog((LOG_TRACE, 5, "Target rectangle (Left %d Top %d Right %d Bottom %d)", (int)t.left, (int)t.top,
                (int)t.right, (int)t.bottom));
        // The header's place depends on the format type, so it is fetched through the helper;
        // vih->bmiHeader would be wrong for the two layouts that hold it 72 bytes in.
        if (const BITMAPINFOHEADER* b = GetBitmapHeader(mt)) {
            if (b->biSize)
                DbgLog((LOG_TRACE, 5, "Size of BITMAPINFO structure %d", (int)b->biSize));
            // Small values are numeric codes such as BI_RGB (0) or BI_BITFIELDS (3). Larger ones
            // are read as four characters, so 0x32595559 prints as 'YUY2'.
            if (b->biCompression < 256)
                DbgLog((LOG_TRACE, 2, "%dx%dx%d bit  (%d)", (int)b->biWidth, (int)b->biHeight, (int)b->biBitCount,
                        (int)b->biCompression));
            else
                DbgLog((LOG_TRACE, 2, "%dx%dx%d bit '%4.4s'", (int)b->biWidth, (int)b->biHeight, (int)b->biBitCount,
                        reinterpret_cast<const char*>(&b->biCompression)));
            if (b->biSizeImage)
                DbgLog((LOG_TRACE, 2, "Image size %d", (int)b->biSizeImage));
            if (b->biPlanes)
                DbgLog((LOG_TRACE, 5, "Planes %d", (int)b->biPlanes));
            if (b->biXPelsPerMeter) {
                DbgLog((LOG_TRACE, 5, "X Pels per metre %d", (int)b->biXPelsPerMeter));
                DbgLog((LOG_TRACE, 5, "Y Pels per metre %d", (int)b->biYPelsPerMeter));
            }
            if (b->biClrUsed)
                DbgLog((LOG_TRACE, 5, "Colours used %d", (int)b->biClrUsed));
        }
        if (mpeg)
            DbgLogString(LOG_TRACE, 2, "MPEG Sequence Header found.");
    }
    if (mt->majortype == MEDIATYPE_Audio) {
        DbgLog((LOG_TRACE, 2, "     Format type %s", format));
        DbgLog((LOG_TRACE, 2, "     Subtype %s", sub));
        // 16 bytes reach to the end of wBitsPerSample, which is all that a PCMWAVEFORMAT block
        // holds.
        if (mt->subtype != MEDIASUBTYPE_MPEG1Packet && mt->pbFormat && mt->cbFormat >= 16) {
            const WAVEFORMATEX* w = reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat);
            DbgLog((LOG_TRACE, 2, "wFormatTag %u", (unsigned)w->wFormatTag));
            DbgLog((LOG_TRACE, 2, "nChannels %u", (unsigned)w->nChannels));
            DbgLog((LOG_TRACE, 2, "nSamplesPerSec %lu", (unsigned long)w->nSamplesPerSec));
            DbgLog((LOG_TRACE, 2, "nAvgBytesPerSec %lu", (unsigned long)w->nAvgBytesPerSec));
            DbgLog((LOG_TRACE, 2, "nBlockAlign %u", (unsigned)w->nBlockAlign));
            DbgLog((LOG_TRACE, 2, "wBitsPerSample %u", (unsigned)w->wBitsPerSample));
            // cbSize takes up bytes 16 and 17, so it is present only from 18 bytes on.
            if (mt->cbFormat >= 18)
                DbgLog((LOG_TRACE, 2, "cbSize %u", (unsigned)w->cbSize));
        }
    } else {
        DbgLog((LOG_TRACE, 2, "     Format type %s", format));
    }
}
