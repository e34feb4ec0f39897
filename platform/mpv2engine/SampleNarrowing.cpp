/*
 * Narrows 16-bit samples to bytes, sixteen per step where the processor has SSE2 and singly
 * otherwise, with the same result either way.
 */
#include "SampleNarrowing.h"

#include <emmintrin.h>

namespace mpv2 {
namespace {

__attribute__((target("sse2"))) void NarrowSamplesSse2(const uint16_t* src, uint8_t* dst, int n)
{
    const __m128i top = _mm_set1_epi16(255);
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x + 8));
        // min(v, 255) without SSE4.1's unsigned minimum: v - max(v - 255, 0).
        a = _mm_sub_epi16(a, _mm_subs_epu16(a, top));
        b = _mm_sub_epi16(b, _mm_subs_epu16(b, top));
        // The pack reads its words as signed: without the clamp above, 0x8000 and up would become
        // 0, not 255.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(a, b));
    }
    // The last n % 16 samples: eight for a row of 360, none for 720.
    NarrowSamplesPlain(src + x, dst + x, n - x);
}

bool HaveSse2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
}

}  // namespace

void NarrowSamplesPlain(const uint16_t* src, uint8_t* dst, int n)
{
    for (int x = 0; x < n; ++x)
        dst[x] = src[x] > 255 ? 255 : static_cast<uint8_t>(src[x]);
}

void NarrowSamples(const uint16_t* src, uint8_t* dst, int n)
{
    // The processor is probed on the first call only.
    static const bool sse2 = HaveSse2();
    if (sse2)
        NarrowSamplesSse2(src, dst, n);
    else
        NarrowSamplesPlain(src, dst, n);
}

}  // namespace mpv2
