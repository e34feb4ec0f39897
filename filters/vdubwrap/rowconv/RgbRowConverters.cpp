/*
 * Converts and counts packed pixels in plain C++, one pixel or one YUY2 pair at a time. The
 * selectors turn byte counts into a template instance, or null, and the caller runs that pointer
 * on its rectangle, so the layout is chosen once and not per pixel. Between packed layouts a pixel
 * usually passes through Load, a Bgr of 8-bit channels, and Store or Pack565; palette entries and
 * YUY2 colours from YuvToBgr join at the storing side. Nothing is kept between calls, and the
 * histogram adds into counters the caller owns.
 */
#include "RgbRowConverters.h"

#include <string.h>

#include "YuvToRgbRowPair.h"

namespace rowconv {

namespace {

struct Bgr {
    int b, g, r;
};

// The 16-bit value is built from single bytes, low byte first, so the source needs no alignment.
// Widened channels have their low three bits zero: 0x7fff loads as 248, 248, 248, not 255.
inline Bgr Load(const uint8_t* p, int bytes)
{
    if (bytes == 2) {
        const int v = p[0] | p[1] << 8;
        return {(v & 0x1f) << 3, (v >> 5 & 0x1f) << 3, (v >> 10 & 0x1f) << 3};
    }
    return {p[0], p[1], p[2]};
}

// Narrowing truncates: 255 and 248 both become 31, so a 5-5-5 colour widened by Load comes back
// unchanged. Bit 15 is written as 0.
inline void Store(uint8_t* p, int bytes, Bgr c)
{
    if (bytes == 2) {
        const int v = (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3;
        p[0] = (uint8_t)v;
        p[1] = (uint8_t)(v >> 8);
        return;
    }
    p[0] = (uint8_t)c.b;
    p[1] = (uint8_t)c.g;
    p[2] = (uint8_t)c.r;
    // Only the 32-bit layout has a fourth byte; writing it for 24 bits would spill into the next
    // pixel, or past the end of the row.
    if (bytes == 4)
        p[3] = 0;
}

inline void Store565(uint8_t* p, int v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

inline int Pack565(Bgr c)
{
    return (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3;
}

template <int D, int S> void Convert(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h)
{
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    for (; h > 0; --h, d += dstPitch, s += srcPitch) {
        // Equal layouts are copied whole, so the X byte, or bit 15 of a 5-5-5 pixel, survives here
        // while the per-pixel path writes 0. w must not be negative, as the cast would make it a
        // huge length.
        if (D == S) {
            memcpy(d, s, (size_t)w * D);
            continue;
        }
        for (int x = 0; x < w; ++x)
            Store(d + x * D, D, Load(s + x * S, S));
    }
}

template <int D>
void FromPalette(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h,
                 const uint32_t* palette)
{
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    for (; h > 0; --h, d += dstPitch, s += srcPitch)
        for (int x = 0; x < w; ++x) {
            // The index is a full byte, so the palette needs an entry for every index that occurs,
            // up to 256.
            const uint32_t e = palette[s[x]];
            // The entry already has the byte order of a 32-bit pixel and goes out as it is, top
            // byte included.
            if (D == 4) {
                memcpy(d + x * 4, &e, 4);
                continue;
            }
            Store(d + x * D, D, {(int)(e & 0xff), (int)(e >> 8 & 0xff), (int)(e >> 16 & 0xff)});
        }
}

template <int S> void To565(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h)
{
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    for (; h > 0; --h, d += dstPitch, s += srcPitch)
        for (int x = 0; x < w; ++x) {
            if (S == 2) {
                // Red and green move up a bit; green's top bit fills its new lowest.
                const int v = s[x * 2] | s[x * 2 + 1] << 8;
                // Full green 0x03e0 becomes 0x07c0 | 0x0020 = 0x07e0, all six bits set; going
                // through Load and Pack565 would give 248 >> 2 = 62 instead of 63.
                Store565(d + x * 2, (v & 0x7fe0) << 1 | (v >> 4 & 0x20) | (v & 0x1f));
            } else {
                Store565(d + x * 2, Pack565(Load(s + x * S, S)));
            }
        }
}

template <bool G6> void Dither(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h)
{
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    for (int y = 0; y < h; ++y, d += dstPitch, s += srcPitch) {
        const int pairs = w & ~1;
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = s + x * 4;
            const bool dither = x < pairs;
            // For c = 102 and 5 bits, 102 * 249 >> 8 = 99; the offsets 0, 4, 6 and 2 give 99, 103,
            // 105 and 101, which shift down to 12, 12, 13 and 12. The undithered pixel uses c
            // unscaled, since the scaling only makes room for an offset.
            auto channel = [&](int c, int bits) {
                const int v = (c * 249 >> 8) + (dither ? DitherOffset(bits, x, y) : 0);
                return (dither ? v : c) >> (8 - bits);
            };
            const int b = channel(p[0], 5), r = channel(p[2], 5);
            const int v = G6 ? r << 11 | channel(p[1], 6) << 5 | b : r << 10 | channel(p[1], 5) << 5 | b;
            Store565(d + x * 2, v);
        }
    }
}

template <int D> void FromYuy2(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h)
{
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    for (; h > 0; --h, d += dstPitch, s += srcPitch)
        for (int x = 0; x + 1 < w; x += 2) {
            // The four bytes are Y0, U, Y1, V: each pixel has its own luma and both share the
            // chroma. The loop takes whole pairs only, hence the even w.
            const uint8_t* q = s + x * 2;
            uint8_t bgr[3];
            for (int k = 0; k < 2; ++k) {
                YuvToBgr(q[k * 2], q[1], q[3], bgr);
                Store(d + (x + k) * D, D, {bgr[0], bgr[1], bgr[2]});
            }
        }
}

}  // namespace

RgbRectConverter RgbConverterFor(int dstBytes, int srcBytes)
{
    static const RgbRectConverter table[9] = {
        Convert<2, 2>, Convert<2, 3>, Convert<2, 4>, Convert<3, 2>, Convert<3, 3>,
        Convert<3, 4>, Convert<4, 2>, Convert<4, 3>, Convert<4, 4>,
    };
    if (dstBytes < 2 || dstBytes > 4 || srcBytes < 2 || srcBytes > 4)
        return nullptr;
    // The order of the table is part of the lookup: 3 bytes from 4 gives (3 - 2) * 3 + 4 - 2 = 5,
    // which is Convert<3, 4>.
    return table[(dstBytes - 2) * 3 + srcBytes - 2];
}

PaletteRectConverter PaletteConverterFor(int dstBytes)
{
    switch (dstBytes) {
    case 2:
        return FromPalette<2>;
    case 3:
        return FromPalette<3>;
    case 4:
        return FromPalette<4>;
    default:
        return nullptr;
    }
}

RgbRectConverter Rgb565ConverterFor(int srcBytes)
{
    switch (srcBytes) {
    case 2:
        return To565<2>;
    case 3:
        return To565<3>;
    case 4:
        return To565<4>;
    default:
        return nullptr;
    }
}

void Rgb565FromPalette(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h,
                       const uint32_t* palette)
{
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    for (; h > 0; --h, d += dstPitch, s += srcPitch)
        for (int x = 0; x < w; ++x) {
            const uint32_t e = palette[s[x]];
            Store565(d + x * 2, Pack565({(int)(e & 0xff), (int)(e >> 8 & 0xff), (int)(e >> 16 & 0xff)}));
        }
}

// Only the parity of x and y counts. Five bits give 0, 4 / 6, 2 and six bits 0, 2 / 3, 1. The MMX
// dither takes its offsets from here too, so a change to the pattern reaches both.
int DitherOffset(int bits, int x, int y)
{
    // 2 x 2 ordered pattern 0 2 / 3 1, in units of a quarter of the step
    // that the kept bits leave (8 for five bits, 4 for six).
    static const int pattern[2][2] = {{0, 2}, {3, 1}};
    return pattern[y & 1][x & 1] * (1 << (8 - bits)) / 4;
}

void DitherRgb32ToRgb555(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h)
{
    Dither<false>(dst, dstPitch, src, srcPitch, w, h);
}

void DitherRgb32ToRgb565(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h)
{
    Dither<true>(dst, dstPitch, src, srcPitch, w, h);
}

void XlatRgb32(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h, const uint8_t* table)
{
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    for (; h > 0; --h, d += dstPitch, s += srcPitch)
        for (int x = 0; x < w; ++x) {
            d[x * 4] = table[s[x * 4]];
            d[x * 4 + 1] = table[s[x * 4 + 1]];
            d[x * 4 + 2] = table[s[x * 4 + 2]];
            d[x * 4 + 3] = 0;
        }
}

void XlatRgb32Wide(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h,
                   const uint32_t* table)
{
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    for (; h > 0; --h, d += dstPitch, s += srcPitch)
        for (int x = 0; x < w; ++x) {
            // Blue comes from bits 0-7 of its entry, green from 8-15 and red from 16-23, so one
            // table can hold three separate curves.
            d[x * 4] = (uint8_t)table[s[x * 4]];
            d[x * 4 + 1] = (uint8_t)(table[s[x * 4 + 1]] >> 8);
            d[x * 4 + 2] = (uint8_t)(table[s[x * 4 + 2]] >> 16);
            d[x * 4 + 3] = 0;
        }
}

RgbRectConverter Yuy2ConverterFor(int dstBytes)
{
    switch (dstBytes) {
    case 2:
        return FromYuy2<2>;
    case 3:
        return FromYuy2<3>;
    case 4:
        return FromYuy2<4>;
    default:
        return nullptr;
    }
}

void HistogramRect(const void* src, ptrdiff_t srcPitch, int bytes, int w, int h, long* counts, int type)
{
    const uint8_t* s = static_cast<const uint8_t*>(src);
    for (; h > 0; --h, s += srcPitch)
        for (int x = 0; x < w; ++x) {
            const Bgr c = Load(s + x * bytes, bytes);
            switch (type) {
            case 0:
                // The weights add up to 256, so white gives 255 * 256 >> 8 = 255 and the bin stays
                // within the 256 counters.
                ++counts[(c.b * 19 + c.g * 183 + c.r * 54) >> 8];
                break;
            case 1:
                ++counts[c.b];
                ++counts[c.g];
                ++counts[c.r];
                break;
            case 2:
                ++counts[c.r];
                break;
            case 3:
                ++counts[c.g];
                break;
            case 4:
                ++counts[c.b];
                break;
            default:
                // An unknown type ends the call at the first pixel, with no counter touched.
                return;
            }
        }
}

}  // namespace rowconv
