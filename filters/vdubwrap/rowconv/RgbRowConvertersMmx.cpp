// The MMX members of the packed RGB converters. Widening 5-5-5 and the
// 24-to-32 copy need integer SSE as well (the copy streams its stores past
// the cache and fences them before it returns); the dither multiplies
// 5-bit channels by 241/256 and the 6-bit green by 249/256, four pixels a
// step, the pixels left in a row going out undithered.
#include <mmintrin.h>
#include <string.h>
#include <xmmintrin.h>

#include "MmxLoadStore.h"
#include "RgbRowConverters.h"

namespace rowconv {

namespace {

// Isolates each channel in its 16-bit lane, then interleaves the joined blue and green words with
// the red words; red's zero upper byte becomes the X byte. For 0x7fff, b, g and r are 0xf8, bg is
// 0xf8f8 and the pixel is 0x00f8f8f8.
void Rgb32From555Mmx(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h)
{
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    const __m64 low5 = _mm_set1_pi16(0x1f), top5 = _mm_set1_pi16(0xf8);
    for (; h > 0; --h, d += dstPitch, s += srcPitch) {
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            const __m64 v = Load64(s + x * 2);
            const __m64 b = _mm_slli_pi16(_mm_and_si64(v, low5), 3);
            const __m64 g = _mm_and_si64(_mm_srli_pi16(v, 2), top5);
            const __m64 r = _mm_and_si64(_mm_srli_pi16(v, 7), top5);
            const __m64 bg = _mm_or_si64(b, _mm_slli_pi16(g, 8));
            Store64(d + x * 4, _mm_unpacklo_pi16(bg, r));
            Store64(d + x * 4 + 8, _mm_unpackhi_pi16(bg, r));
        }
        // Up to three pixels are left, too few for another 8-byte load inside the row.
        for (; x < w; ++x) {
            const int v = s[x * 2] | s[x * 2 + 1] << 8;
            uint8_t* p = d + x * 4;
            p[0] = (uint8_t)((v & 0x1f) << 3);
            p[1] = (uint8_t)((v >> 5 & 0x1f) << 3);
            p[2] = (uint8_t)((v >> 10 & 0x1f) << 3);
            p[3] = 0;
        }
    }
    // MMX registers share their state with the x87 unit, so this must follow the last MMX
    // operation; without it, later x87 floating-point code could get wrong results.
    _mm_empty();
}

void Rgb32From24Mmx(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h)
{
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    const __m64 pixel = _mm_set_pi32(0, 0x00ffffff);
    for (; h > 0; --h, d += dstPitch, s += srcPitch) {
        int x = 0;
        for (; x + 8 <= w; x += 8) {
            const uint8_t* q = s + x * 3;
            for (int k = 0; k < 4; ++k) {
                // The last pair is read from two bytes earlier, so that no
                // load reaches past the eight pixels.
                const __m64 v = k < 3 ? Load64(q + 6 * k) : _mm_srli_si64(Load64(q + 16), 16);
                // Bytes 0-5 of v are two B, G, R pixels. Shifting by 24 bits brings the second one
                // to the bottom, and the mask drops the bytes above it, which leaves X as 0.
                const __m64 first = _mm_and_si64(v, pixel);
                const __m64 second = _mm_and_si64(_mm_srli_si64(v, 24), pixel);
                _mm_stream_pi(reinterpret_cast<__m64*>(d + x * 4 + 8 * k), _mm_unpacklo_pi32(first, second));
            }
        }
        for (; x < w; ++x) {
            memcpy(d + x * 4, s + x * 3, 3);
            d[x * 4 + 3] = 0;
        }
    }
    // Streamed stores are weakly ordered. The fence makes them visible before any later store,
    // such as a flag telling another thread that the picture is ready.
    _mm_sfence();
    _mm_empty();
}

template <bool G6> void DitherMmx(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h)
{
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    const __m64 zero = _mm_setzero_si64();
    // Lanes B, G, R, X.
    const __m64 scale = _mm_set_pi16(0, kDitherScale5, G6 ? kDitherScale6 : kDitherScale5, kDitherScale5);
    // Multiplying by a power of two shifts each lane by its own amount, which one MMX shift cannot
    // do: red by 11 or 10, green by 5, blue not at all. The zero clears the X lane.
    const __m64 place = _mm_set_pi16(0, G6 ? 2048 : 1024, 32, 1);
    const __m64 green = _mm_set_pi16(0, 0, -1, 0);
    for (int y = 0; y < h; ++y, d += dstPitch, s += srcPitch) {
        __m64 offset[2];
        for (int k = 0; k < 2; ++k) {
            // Each step starts at an even column, so k is the parity of x for both pairs, and two
            // offsets serve the whole row.
            const short o5 = (short)DitherOffset(5, k, y), og = (short)DitherOffset(G6 ? 6 : 5, k, y);
            offset[k] = _mm_set_pi16(0, o5, og, o5);
        }
        auto pixel = [&](__m64 lanes, int k) {
            // The largest product, 255 * 249 = 63495, still fits an unsigned 16-bit lane, and the
            // logical shift reads it as unsigned.
            const __m64 v = _mm_add_pi16(_mm_srli_pi16(_mm_mullo_pi16(lanes, scale), 8), offset[k]);
            __m64 top = _mm_srli_pi16(v, 3);
            if (G6)
                top = _mm_or_si64(_mm_andnot_si64(green, top), _mm_and_si64(green, _mm_srli_pi16(v, 2)));
            __m64 t = _mm_mullo_pi16(top, place);  // the fields do not overlap: or them together
            // The first fold brings red down onto blue, the second brings green, so the low 16
            // bits hold the pixel. Grey 128 at offset 0 in 5-6-5 gives fields 15, 31 and 15, and
            // 15 * 2048 + 31 * 32 + 15 = 0x7bef.
            t = _mm_or_si64(t, _mm_srli_si64(t, 32));
            t = _mm_or_si64(t, _mm_srli_si64(t, 16));
            return (uint16_t)_mm_cvtsi64_si32(t);
        };
        int x = 0;
        for (; x + 4 <= w; x += 4)
            for (int pair = 0; pair < 2; ++pair) {
                const __m64 two = Load64(s + (x + pair * 2) * 4);
                const uint16_t a = pixel(_mm_unpacklo_pi8(two, zero), 0);
                const uint16_t b = pixel(_mm_unpackhi_pi8(two, zero), 1);
                memcpy(d + (x + pair * 2) * 2, &a, 2);
                memcpy(d + (x + pair * 2) * 2 + 2, &b, 2);
            }
        for (; x < w; ++x) {
            const uint8_t* p = s + x * 4;
            const int v = G6 ? (p[2] >> 3) << 11 | (p[1] >> 2) << 5 | p[0] >> 3
                             : (p[2] >> 3) << 10 | (p[1] >> 3) << 5 | p[0] >> 3;
            d[x * 2] = (uint8_t)v;
            d[x * 2 + 1] = (uint8_t)(v >> 8);
        }
    }
    _mm_empty();
}

}  // namespace

// Null also covers 32 bits from 32, so the caller must test the result and keep another converter
// ready, such as the one from RgbConverterFor.
RgbRectConverter RgbConverterMmxFor(int dstBytes, int srcBytes)
{
    if (dstBytes != 4)
        return nullptr;
    return srcBytes == 2 ? Rgb32From555Mmx : srcBytes == 3 ? Rgb32From24Mmx : nullptr;
}

void DitherRgb32ToRgb555Mmx(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h)
{
    DitherMmx<false>(dst, dstPitch, src, srcPitch, w, h);
}

void DitherRgb32ToRgb565Mmx(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h)
{
    DitherMmx<true>(dst, dstPitch, src, srcPitch, w, h);
}

}  // namespace rowconv
