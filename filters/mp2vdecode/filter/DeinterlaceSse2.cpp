// SSE2 rows of the blend and the line average, 16 bytes at a time; both
// give the plain rows' results exactly (the blend in 16-bit lanes, the
// average with pavgb, which rounds up as the plain average does).
#include "DeinterlaceSse2.h"

#include <emmintrin.h>

void BlendRowSse2(uint8_t* d, const uint8_t* a, const uint8_t* b, const uint8_t* c, int32_t blocks)
{
    const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
    for (int32_t i = 0; i < blocks; ++i) {
        const __m128i va = _mm_load_si128(reinterpret_cast<const __m128i*>(a) + i);
        const __m128i vb = _mm_load_si128(reinterpret_cast<const __m128i*>(b) + i);
        const __m128i vc = _mm_load_si128(reinterpret_cast<const __m128i*>(c) + i);
        __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vc, zero));
        __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vc, zero));
        lo = _mm_add_epi16(lo, _mm_slli_epi16(_mm_unpacklo_epi8(vb, zero), 1));
        hi = _mm_add_epi16(hi, _mm_slli_epi16(_mm_unpackhi_epi8(vb, zero), 1));
        lo = _mm_srli_epi16(_mm_add_epi16(lo, two), 2);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, two), 2);
        _mm_store_si128(reinterpret_cast<__m128i*>(d) + i, _mm_packus_epi16(lo, hi));
    }
}

void AverageRowSse2(uint8_t* d, const uint8_t* a, const uint8_t* c, int32_t blocks)
{
    for (int32_t i = 0; i < blocks; ++i) {
        const __m128i va = _mm_load_si128(reinterpret_cast<const __m128i*>(a) + i);
        const __m128i vc = _mm_load_si128(reinterpret_cast<const __m128i*>(c) + i);
        _mm_store_si128(reinterpret_cast<__m128i*>(d) + i, _mm_avg_epu8(va, vc));
    }
}
