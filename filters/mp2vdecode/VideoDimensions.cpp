/*
 * Reads frame size and picture aspect from the format block of a media type. The bitmap header
 * gives the first values, and an MPEG sequence header stored behind it replaces them when it is
 * complete and begins with its start code. The aspect is then reduced by its greatest common
 * divisor. The block's length is checked against its type before a field is read, and the results
 * are stored only at the end, so a refusal leaves the zeros written at the start.
 */
#include "VideoDimensions.h"

#include <amvideo.h>
#include <dvdmedia.h>
#include <stddef.h>
#include <uuids.h>

#include "mpegcore/StartCodes.h"
#include "mpegcore/VideoSequence.h"

namespace {

// Pel aspect ratios of MPEG-1 (height / width of a pel), by code; the
// forbidden code 0 and the reserved code 15 count as square.
const float kMpeg1PelAspect[16] = {1.0f,    1.0f,    0.6735f, 0.7031f, 0.7615f, 0.8055f, 0.8437f, 0.8935f,
                                   0.9157f, 0.9815f, 1.0255f, 1.0695f, 1.0950f, 1.1575f, 1.2015f, 1.0f};

struct SequenceHeader {
    int32_t width, height, aspectCode;
};

// The sizes and aspect code of a sequence header, when it is one: at least
// 8 bytes that begin with its start code.
bool ParseSequenceHeader(const BYTE* p, DWORD size, SequenceHeader* out)
{
    // The size test comes first, so the four start code bytes and the four bytes of fields after
    // them lie inside the buffer.
    if (size < 8 || p[0] != 0 || p[1] != 0 || p[2] != 1 || p[3] != mpegcore::kSequenceHeaderCode)
        return false;
    out->width = (int32_t)mpegcore::seq::horizontalSize(p + 4);
    out->height = (int32_t)mpegcore::seq::verticalSize(p + 4);
    out->aspectCode = (int32_t)mpegcore::seq::aspectRatio(p + 4);
    return true;
}

// Products of 32-bit values wrap as 32-bit registers do.
int32_t Mul32(int32_t a, int32_t b)
{
    return (int32_t)((uint32_t)a * (uint32_t)b);
}

int32_t Abs32(int32_t v)
{
    // A top-down bitmap has a negative height. Negating as unsigned avoids signed overflow; the
    // lowest 32-bit value comes back unchanged.
    return v < 0 ? (int32_t)(0u - (uint32_t)v) : v;
}

}  // namespace

bool GetVideoDimensions(const AM_MEDIA_TYPE* mt, int32_t* width, int32_t* height, int32_t* aspectX, int32_t* aspectY)
{
    *width = *height = *aspectX = *aspectY = 0;
    if (!mt)
        return false;
    const GUID& type = mt->formattype;
    const bool mpeg1 = type == FORMAT_MPEGVideo;
    const bool mpeg2 = type == FORMAT_MPEG2Video;
    const bool info1 = type == FORMAT_VideoInfo || mpeg1;
    const bool info2 = type == FORMAT_VideoInfo2 || mpeg2;
    if (!info1 && !info2)
        return false;

    // The smallest block each type can be read from.
    size_t needed = sizeof(VIDEOINFOHEADER);
    // The sequence header is a trailing array of varying length, so only the part before it is
    // required here. This also keeps the subtraction that yields held from going below zero.
    if (mpeg1)
        needed = offsetof(MPEG1VIDEOINFO, bSequenceHeader);
    if (info2)
        needed = sizeof(VIDEOINFOHEADER2);
    if (mpeg2)
        needed = offsetof(MPEG2VIDEOINFO, dwSequenceHeader);
    if (!mt->pbFormat || mt->cbFormat < needed)
        return false;

    int32_t w, h, ax, ay;
    if (info1) {
        const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
        w = vih->bmiHeader.biWidth;
        h = Abs32(vih->bmiHeader.biHeight);
        // The picture aspect is w / XPels to h / YPels; multiplying both sides by the two
        // densities gives these products without a division.
        ax = Mul32(w, vih->bmiHeader.biYPelsPerMeter);
        ay = Mul32(h, vih->bmiHeader.biXPelsPerMeter);
    } else {
        const VIDEOINFOHEADER2* vih = reinterpret_cast<const VIDEOINFOHEADER2*>(mt->pbFormat);
        w = vih->bmiHeader.biWidth;
        h = Abs32(vih->bmiHeader.biHeight);
        ax = (int32_t)vih->dwPictAspectRatioX;
        ay = (int32_t)vih->dwPictAspectRatioY;
    }
    // Densities or aspect fields of 0 say nothing about the shape, so the pels are taken as
    // square.
    if (ax == 0 || ay == 0) {
        ax = w;
        ay = h;
    }

    if (mpeg1 || mpeg2) {
        const size_t offset =
            mpeg1 ? offsetof(MPEG1VIDEOINFO, bSequenceHeader) : offsetof(MPEG2VIDEOINFO, dwSequenceHeader);
        const DWORD declared = mpeg1 ? reinterpret_cast<const MPEG1VIDEOINFO*>(mt->pbFormat)->cbSequenceHeader
                                     : reinterpret_cast<const MPEG2VIDEOINFO*>(mt->pbFormat)->cbSequenceHeader;
        // Only as much of the header as the block really holds is looked at.
        const DWORD held = (DWORD)(mt->cbFormat - offset);
        SequenceHeader seq;
        // A declared length beyond the bytes held rejects the sequence header, and the values from
        // the bitmap header stand.
        if (declared <= held && ParseSequenceHeader(mt->pbFormat + offset, declared, &seq)) {
            w = seq.width;
            h = seq.height;
            if (mpeg1) {
                // The division in single precision, the rounding in double.
                volatile float ratio = (float)w / kMpeg1PelAspect[seq.aspectCode];
                // The table holds height / width of a pel, so dividing the width by it gives the
                // width in square pels. For 352 x 288 with code 8, 352 / 0.9157 is about 384.4,
                // which becomes 384, and 384:288 reduces to 4:3.
                ax = (int32_t)((double)ratio + 0.5);
                ay = h;
            } else {
                // MPEG-2 codes 2 to 4 name the shape of the whole picture. The others end in the
                // default case, where the frame size itself is the aspect.
                int code = seq.aspectCode;
                if (code == 0)
                    code = 1;
                if (code > 4)
                    code = 5;
                switch (code) {
                case 2:
                    ax = 4;
                    ay = 3;
                    break;
                case 3:
                    ax = 16;
                    ay = 9;
                    break;
                case 4:
                    ax = 221;
                    ay = 100;
                    break;
                default:
                    ax = w;
                    ay = h;
                    break;
                }
            }
        }
    }

    // Euclid's algorithm on unsigned values: 720 and 576 leave b = 144, giving 5:4. If both are 0,
    // b stays 0 and the division is skipped.
    uint32_t a = (uint32_t)ax, b = (uint32_t)ay;
    while (a != 0) {
        const uint32_t r = b % a;
        b = a;
        a = r;
    }
    if (b != 0) {
        ax = (int32_t)((uint32_t)ax / b);
        ay = (int32_t)((uint32_t)ay / b);
    }
    *width = w;
    *height = h;
    *aspectX = ax;
    *aspectY = ay;
    return true;
}
