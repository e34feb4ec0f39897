/*
 * Reads picture size and aspect ratio from the format block of a DirectShow media type.
 * BitmapHeaderOf locates the bitmap header in the four supported formats, and GeometryOf starts
 * from it. For the two MPEG formats, a sequence header inside the block then overrides size and
 * aspect. The aspect is reduced to lowest terms last, so that geometries from different formats
 * can be compared field by field.
 */
#include "VideoGeometry.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include <dvdmedia.h>
#include <uuids.h>

namespace {

const size_t kVideoInfoHeaderAt = offsetof(VIDEOINFOHEADER, bmiHeader);    // 48
const size_t kVideoInfoHeader2At = offsetof(VIDEOINFOHEADER2, bmiHeader);  // 72

// The MPEG-1 block begins with a VIDEOINFOHEADER and the MPEG-2 block with a VIDEOINFOHEADER2, so
// one header offset serves each pair.
bool IsVideoInfo(const GUID& f)
{
    return f == FORMAT_VideoInfo || f == FORMAT_MPEGVideo;
}

bool IsVideoInfo2(const GUID& f)
{
    return f == FORMAT_VideoInfo2 || f == FORMAT_MPEG2Video;
}

long long Gcd(long long a, long long b)
{
    while (b) {
        const long long t = a % b;
        a = b;
        b = t;
    }
    return a < 0 ? -a : a;
}

// The pel aspect ratios (height : width of a pel) of MPEG-1 codes 1 to 14.
double PelAspect(int code)
{
    static const double table[16] = {1.0,    1.0,    0.6735, 0.7031, 0.7615, 0.8055, 0.8437, 0.8935,
                                     0.9157, 0.9815, 1.0255, 1.0695, 1.0950, 1.1575, 1.2015, 1.0};
    // The mask keeps the index inside the table; the unused codes 0 and 15 give 1.0, so the caller
    // never divides by zero.
    return table[code & 15];
}

// The sequence header of an MPEG format block, when it has one.
const BYTE* SequenceHeader(const AM_MEDIA_TYPE* mt, size_t headerAt, DWORD cb)
{
    // Stated lengths are not trusted: the header must lie inside the block.
    if (cb < 8 || mt->cbFormat < headerAt || cb > mt->cbFormat - headerAt)
        return nullptr;
    // The test above guarantees the eight bytes up to s[7] that GeometryOf reads. It compares
    // headerAt with cbFormat before subtracting, because the unsigned difference would wrap.
    const BYTE* s = mt->pbFormat + headerAt;
    return s[0] == 0 && s[1] == 0 && s[2] == 1 && s[3] == 0xB3 ? s : nullptr;
}

}  // namespace

BITMAPINFOHEADER BitmapHeaderOf(const AM_MEDIA_TYPE* mt)
{
    // A missing, unknown or short block yields this zeroed header, so callers see an image size of
    // 0 and use their own fallback.
    BITMAPINFOHEADER h = {};
    if (!mt || !mt->pbFormat)
        return h;
    size_t at = 0;
    if (IsVideoInfo(mt->formattype))
        at = kVideoInfoHeaderAt;
    else if (IsVideoInfo2(mt->formattype))
        at = kVideoInfoHeader2At;
    else
        return h;
    if (mt->cbFormat >= at + sizeof h)
        std::memcpy(&h, mt->pbFormat + at, sizeof h);
    return h;
}

bool GeometryOf(const AM_MEDIA_TYPE* mt, PictureGeometry* out)
{
    if (!mt || !out || !mt->pbFormat)
        return false;
    PictureGeometry g;
    const BITMAPINFOHEADER bih = BitmapHeaderOf(mt);
    if (IsVideoInfo(mt->formattype)) {
        if (mt->cbFormat < sizeof(VIDEOINFOHEADER))
            return false;
        g.width = bih.biWidth;
        g.height = bih.biHeight < 0 ? -bih.biHeight : bih.biHeight;
        // Pels per metre are the inverse of pel size, so the axes cross over: 100x100 with 1000
        // across and 2000 down gives 2:1.
        g.aspectX = int(bih.biYPelsPerMeter * g.width);
        g.aspectY = int(bih.biXPelsPerMeter * g.height);
    } else if (IsVideoInfo2(mt->formattype)) {
        if (mt->cbFormat < sizeof(VIDEOINFOHEADER2))
            return false;
        const auto* v2 = reinterpret_cast<const VIDEOINFOHEADER2*>(mt->pbFormat);
        g.width = bih.biWidth;
        g.height = bih.biHeight < 0 ? -bih.biHeight : bih.biHeight;
        g.aspectX = int(v2->dwPictAspectRatioX);
        g.aspectY = int(v2->dwPictAspectRatioY);
    } else {
        return false;
    }
    // Without a stated aspect the pels count as square.
    if (g.aspectX == 0 || g.aspectY == 0) {
        g.aspectX = g.width;
        g.aspectY = g.height;
    }
    if (mt->formattype == FORMAT_MPEGVideo && mt->cbFormat >= sizeof(MPEG1VIDEOINFO) - 1) {
        const auto* m1 = reinterpret_cast<const MPEG1VIDEOINFO*>(mt->pbFormat);
        if (const BYTE* s = SequenceHeader(mt, offsetof(MPEG1VIDEOINFO, bSequenceHeader), m1->cbSequenceHeader)) {
            // Width and height are 12 bits each, packed into three bytes: 16 01 20 (hex) gives 352
            // and 288.
            g.width = (s[4] << 4) | (s[5] >> 4);
            g.height = ((s[5] & 15) << 8) | s[6];
            // Dividing by the pel's height-to-width ratio gives the width in square pels: 352 with
            // code 8 is 352 / 0.9157, rounded to 384, and 384:288 reduces to 4:3.
            g.aspectX = int(std::floor(g.width / PelAspect(s[7] >> 4) + 0.5));
            g.aspectY = g.height;
        }
    } else if (mt->formattype == FORMAT_MPEG2Video && mt->cbFormat >= sizeof(MPEG2VIDEOINFO) - 4) {
        const auto* m2 = reinterpret_cast<const MPEG2VIDEOINFO*>(mt->pbFormat);
        if (const BYTE* s = SequenceHeader(mt, offsetof(MPEG2VIDEOINFO, dwSequenceHeader), m2->cbSequenceHeader)) {
            g.width = (s[4] << 4) | (s[5] >> 4);
            g.height = ((s[5] & 15) << 8) | s[6];
            // In MPEG-2 this code states the shape of the whole picture, not of a pel; other codes
            // fall back to square pels.
            switch (s[7] >> 4) {
            case 2:
                g.aspectX = 4, g.aspectY = 3;
                break;
            case 3:
                g.aspectX = 16, g.aspectY = 9;
                break;
            case 4:
                g.aspectX = 221, g.aspectY = 100;
                break;
            default:
                g.aspectX = g.width, g.aspectY = g.height;
                break;
            }
        }
    }
    // The divisor is zero only when both terms are, and then the division is skipped.
    if (const long long d = Gcd(g.aspectX, g.aspectY)) {
        g.aspectX = int(g.aspectX / d);
        g.aspectY = int(g.aspectY / d);
    }
    *out = g;
    return true;
}
