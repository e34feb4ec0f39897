// The MMX and SSE forms of the 24- and 32-bit row-pair converters. They
// compute the plain form's 13-bit sums exactly (pmaddwd gives the 32-bit
// products), so every form writes the same bytes. The SSE forms store the
// 32-bit rows with non-temporal stores. All leave the MMX state to the
// caller, which clears it (and fences after the SSE forms).
#include "YuvToRgbRowPair.h"

#include <mmintrin.h>
#include <xmmintrin.h>

namespace rowconv {

namespace {

// Two pixels (B G R 0 each, 8 bytes) of luma samples y0, y1 with the
// chroma terms of their pair.
inline __m64 PixelPair(int y0, int y1, __m64 r, __m64 g, __m64 b)
{
    const __m64 luma = _mm_set_pi16(1, (short)(y1 - 16), 1, (short)(y0 - 16));
    const __m64 yy = _mm_madd_pi16(luma, _mm_set_pi16(4096, 9535, 4096, 9535));
    const __m64 R = _mm_srai_pi32(_mm_add_pi32(yy, r), 13);
    const __m64 G = _mm_srai_pi32(_mm_add_pi32(yy, g), 13);
    const __m64 B = _mm_srai_pi32(_mm_add_pi32(yy, b), 13);
    const __m64 br = _mm_packs_pi32(B, R);                   // B0 B1 R0 R1
    const __m64 g0 = _mm_packs_pi32(G, _mm_setzero_si64());  // G0 G1 0 0
    const __m64 lo = _mm_unpacklo_pi16(br, g0);              // B0 G0 B1 G1
    const __m64 hi = _mm_unpackhi_pi16(br, g0);              // R0 0 R1 0
    return _mm_packs_pu16(_mm_unpacklo_pi32(lo, hi), _mm_unpackhi_pi32(lo, hi));
}

template <int Bytes, bool Stream>
void RowPairMmx(uint8_t* d1, uint8_t* d2, const uint8_t* y1, const uint8_t* y2, const uint8_t* u, const uint8_t* v,
                int pairs)
{
    const __m64 rc = _mm_set_pi16(13074, 0, 13074, 0);
    const __m64 gc = _mm_set_pi16(-6660, -3203, -6660, -3203);
    const __m64 bc = _mm_set_pi16(0, 16531, 0, 16531);
    for (int k = 0; k < pairs; ++k) {
        const short cu = (short)(u[k] - 128), cv = (short)(v[k] - 128);
        const __m64 uv = _mm_set_pi16(cv, cu, cv, cu);
        const __m64 r = _mm_madd_pi16(uv, rc), g = _mm_madd_pi16(uv, gc), b = _mm_madd_pi16(uv, bc);
        const __m64 p1 = PixelPair(y1[2 * k], y1[2 * k + 1], r, g, b);
        const __m64 p2 = PixelPair(y2[2 * k], y2[2 * k + 1], r, g, b);
        if (Bytes == 4) {
            if (Stream) {
                _mm_stream_pi(reinterpret_cast<__m64*>(d1 + 8 * k), p1);
                _mm_stream_pi(reinterpret_cast<__m64*>(d2 + 8 * k), p2);
            } else {
                *reinterpret_cast<__m64*>(d1 + 8 * k) = p1;
                *reinterpret_cast<__m64*>(d2 + 8 * k) = p2;
            }
        } else {
            alignas(8) uint8_t a[8], c[8];
            *reinterpret_cast<__m64*>(a) = p1;
            *reinterpret_cast<__m64*>(c) = p2;
            uint8_t* o1 = d1 + 6 * k;
            uint8_t* o2 = d2 + 6 * k;
            for (int i = 0; i < 3; ++i) {
                o1[i] = a[i];
                o1[3 + i] = a[4 + i];
                o2[i] = c[i];
                o2[3 + i] = c[4 + i];
            }
        }
    }
}

}  // namespace

void I420ToRgb32RowPairMmx(uint8_t* d1, uint8_t* d2, const uint8_t* y1, const uint8_t* y2, const uint8_t* u,
                           const uint8_t* v, int pairs)
{
    RowPairMmx<4, false>(d1, d2, y1, y2, u, v, pairs);
}
void I420ToRgb24RowPairMmx(uint8_t* d1, uint8_t* d2, const uint8_t* y1, const uint8_t* y2, const uint8_t* u,
                           const uint8_t* v, int pairs)
{
    RowPairMmx<3, false>(d1, d2, y1, y2, u, v, pairs);
}
void I420ToRgb32RowPairSse(uint8_t* d1, uint8_t* d2, const uint8_t* y1, const uint8_t* y2, const uint8_t* u,
                           const uint8_t* v, int pairs)
{
    RowPairMmx<4, true>(d1, d2, y1, y2, u, v, pairs);
}
void I420ToRgb24RowPairSse(uint8_t* d1, uint8_t* d2, const uint8_t* y1, const uint8_t* y2, const uint8_t* u,
                           const uint8_t* v, int pairs)
{
    RowPairMmx<3, true>(d1, d2, y1, y2, u, v, pairs);
}

void EndMmxRows(bool fence)
{
    if (fence)
        _mm_sfence();
    _mm_empty();
}

}  // namespace rowconv
