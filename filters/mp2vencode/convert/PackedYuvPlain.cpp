// Plain converters of packed 4:2:2 pictures (YUY2, UYVY). The 4:2:0 ones take
// chroma from the even line of each pair, without a vertical filter.
#include <string.h>

#include "PlanarYuvConverters.h"

namespace {

// Byte positions inside a 4-byte group of two pixels.
struct PackedOrder {
    int y0, u, y1, v;
};
// The offsets are listed in field order y0, u, y1, v. UYVY below swaps each luma byte with the
// chroma byte beside it, so one loop serves both layouts.
const PackedOrder kYuy2 = {0, 1, 2, 3};
const PackedOrder kUyvy = {1, 0, 3, 2};

// Walks the picture in pairs of rows and groups of two pixels, so the last row of an odd height
// and the last column of an odd width are not written. Source rows are taken as packed at 2 *
// width bytes. A null source leaves the three planes as they were.
void PackedTo420(const PackedOrder& o, int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v,
                 bool withChroma)
{
    if (!source)
        return;
    const int half = width / 2;
    for (int k = 0; k < height / 2; ++k) {
        // The cast comes first so that the whole product is worked out at pointer width instead of
        // int.
        const MvxByte* s0 = source + (ptrdiff_t)(2 * k) * 2 * width;
        const MvxByte* s1 = s0 + 2 * width;
        MvxWord* y0 = y + (ptrdiff_t)(2 * k) * width;
        MvxWord* y1 = y0 + width;
        for (int j = 0; j < half; ++j) {
            const MvxByte* g0 = s0 + 4 * j;
            const MvxByte* g1 = s1 + 4 * j;
            y0[2 * j] = g0[o.y0];
            y0[2 * j + 1] = g0[o.y1];
            y1[2 * j] = g1[o.y0];
            y1[2 * j + 1] = g1[o.y1];
            // The chroma bytes of g1 are never read, so the upper row alone colours the 2 x 2
            // block. Without withChroma, u and v are not touched at all.
            if (withChroma) {
                u[(ptrdiff_t)k * half + j] = g0[o.u];
                v[(ptrdiff_t)k * half + j] = g0[o.v];
            }
        }
    }
}

// Here every row keeps its own chroma, so rows need no pairing and an odd height is converted
// whole. An odd width still leaves the last luma column of each row unwritten.
void PackedTo422(const PackedOrder& o, int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v)
{
    if (!source)
        return;
    const int half = width / 2;
    for (int r = 0; r < height; ++r) {
        const MvxByte* s = source + (ptrdiff_t)r * 2 * width;
        MvxWord* yr = y + (ptrdiff_t)r * width;
        MvxWord* ur = u + (ptrdiff_t)r * half;
        MvxWord* vr = v + (ptrdiff_t)r * half;
        for (int j = 0; j < half; ++j) {
            yr[2 * j] = s[4 * j + o.y0];
            yr[2 * j + 1] = s[4 * j + o.y1];
            ur[j] = s[4 * j + o.u];
            vr[j] = s[4 * j + o.v];
        }
    }
}

}  // namespace

// The unnamed first argument is the header's interlaced flag. It has no effect here: chroma comes
// from the even row for field pictures too.
extern "C" void convertYUY2ToYUV420SE(int, int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                      MvxWord* v)
{
    PackedTo420(kYuy2, width, height, source, y, u, v, true);
}

extern "C" void convertYUY2ToYUV420SE_Optimized(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                                MvxWord* v)
{
    if (!source)
        return;
    // Luma two samples per 32-bit store: the words Y0 and Y1 of a group.
    const int half = width / 2;
    for (int line = 0; line < height - 1; line += 2) {
        for (int l = 0; l < 2; ++l) {
            const MvxByte* s = source + (ptrdiff_t)(line + l) * 2 * width;
            MvxWord* yr = y + (ptrdiff_t)(line + l) * width;
            for (int j = 0; j < half; ++j) {
                // Luma bytes 0x10 and 0xEB make 0x00EB0010, which a little-endian store lays down
                // as the words 0x0010 and 0x00EB, in pixel order.
                const unsigned pair = (unsigned)s[4 * j] | (unsigned)s[4 * j + 2] << 16;
                // memcpy makes the 32-bit store valid whatever the alignment of yr, and without
                // breaking the aliasing rules for a buffer of words.
                memcpy(yr + 2 * j, &pair, 4);
            }
        }
        const MvxByte* s = source + (ptrdiff_t)line * 2 * width;
        for (int j = 0; j < half; ++j) {
            u[(ptrdiff_t)(line / 2) * half + j] = s[4 * j + 1];
            v[(ptrdiff_t)(line / 2) * half + j] = s[4 * j + 3];
        }
    }
}

// Writes luma only. The chroma planes keep whatever the caller had in them, so their content must
// be settled outside this call.
extern "C" void convertYUY2ToYUV420SE_BW(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                         MvxWord* v)
{
    PackedTo420(kYuy2, width, height, source, y, u, v, false);
}

extern "C" void convertYUY2ToYUV422SE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v)
{
    PackedTo422(kYuy2, width, height, source, y, u, v);
}

extern "C" void convertUYVYToYUV420SE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v)
{
    PackedTo420(kUyvy, width, height, source, y, u, v, true);
}

extern "C" void convertUYVYToYUV422SE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v)
{
    PackedTo422(kUyvy, width, height, source, y, u, v);
}

extern "C" void convertYUY2ToYV12(int width, int height, const MvxByte* source, MvxByte* destination,
                                  int destinationStride)
{
    if (!source)
        return;
    // Luma rows at the stride; the chroma planes follow the stride's luma
    // plane and are packed at width/2.
    const int stride = destinationStride ? destinationStride : width;
    MvxByte* vPlane = destination + (ptrdiff_t)stride * height;
    // The gap between the planes follows the stride while the chroma rows are packed at half the
    // width. For width 16, height 8 and stride 32, V starts at byte 256 and U at 320, but V fills
    // only 32 bytes, so the 32 after it stay unwritten.
    MvxByte* uPlane = vPlane + (ptrdiff_t)stride * height / 4;
    const int half = width / 2;
    for (int k = 0; k < height / 2; ++k) {
        for (int l = 0; l < 2; ++l) {
            const MvxByte* s = source + (ptrdiff_t)(2 * k + l) * 2 * width;
            MvxByte* d = destination + (ptrdiff_t)(2 * k + l) * stride;
            for (int j = 0; j < half; ++j) {
                d[2 * j] = s[4 * j];
                d[2 * j + 1] = s[4 * j + 2];
            }
        }
        const MvxByte* s = source + (ptrdiff_t)(2 * k) * 2 * width;
        for (int j = 0; j < half; ++j) {
            vPlane[(ptrdiff_t)k * half + j] = s[4 * j + 3];
            uPlane[(ptrdiff_t)k * half + j] = s[4 * j + 1];
        }
    }
}

// Extracts one field as a packed picture of half the height. Unlike the progressive converters, it
// averages the chroma of two neighbouring rows of that field. Only whole groups of four source
// rows are used.
extern "C" void convertYUY2ToYUV420SE_interlaced(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                                 MvxWord* v, int bottomField)
{
    if (!source)
        return;
    // The flag works the opposite way round from topField in the RGB field converters: nonzero
    // here starts at row 1, there at row 0.
    const int f = bottomField ? 1 : 0;
    const int half = width / 2;
    for (int k = 0; k < height / 4; ++k) {
        // For the bottom field, k = 1 reads source rows 5 and 7 and writes luma rows 2 and 3 and
        // chroma row 1.
        const MvxByte* s0 = source + (ptrdiff_t)(f + 4 * k) * 2 * width;
        const MvxByte* s1 = source + (ptrdiff_t)(f + 4 * k + 2) * 2 * width;
        MvxWord* y0 = y + (ptrdiff_t)(2 * k) * width;
        MvxWord* y1 = y0 + width;
        for (int j = 0; j < half; ++j) {
            y0[2 * j] = s0[4 * j];
            y0[2 * j + 1] = s0[4 * j + 2];
            y1[2 * j] = s1[4 * j];
            y1[2 * j + 1] = s1[4 * j + 2];
            // The sum is formed in int, so it cannot overflow a byte, and the shift drops the
            // half: 101 and 104 give 102.
            u[(ptrdiff_t)k * half + j] = (MvxWord)((s0[4 * j + 1] + s1[4 * j + 1]) >> 1);
            v[(ptrdiff_t)k * half + j] = (MvxWord)((s0[4 * j + 3] + s1[4 * j + 3]) >> 1);
        }
    }
}
