// Built with -msse2: YUY2 to YUV420SE, 16 pixels a step, aligned source and
// planes (the dispatcher checks), chroma from the even line of each pair.
#include <emmintrin.h>

#include "PlanarYuvConverters.h"

// There is no null check and no remainder loop, so columns past the last multiple of 16 would stay
// unwritten. The loads and stores fault on unaligned addresses. With width a multiple of 16, a
// source row is 2 * width bytes and a chroma row is width bytes, so aligned plane starts keep
// every row aligned.
extern "C" void convertYUY2ToYUV420SE_SSE2(int, int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                           MvxWord* v)
{
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const int half = width / 2;
    for (int k = 0; k < height / 2; ++k) {
        const __m128i* s0 = reinterpret_cast<const __m128i*>(source + (ptrdiff_t)(2 * k) * 2 * width);
        const __m128i* s1 = reinterpret_cast<const __m128i*>(source + (ptrdiff_t)(2 * k + 1) * 2 * width);
        __m128i* y0 = reinterpret_cast<__m128i*>(y + (ptrdiff_t)(2 * k) * width);
        __m128i* y1 = reinterpret_cast<__m128i*>(y + (ptrdiff_t)(2 * k + 1) * width);
        __m128i* uk = reinterpret_cast<__m128i*>(u + (ptrdiff_t)k * half);
        __m128i* vk = reinterpret_cast<__m128i*>(v + (ptrdiff_t)k * half);
        for (int step = 0; step < width / 16; ++step) {
            const __m128i a0 = _mm_load_si128(s0 + 2 * step), a1 = _mm_load_si128(s0 + 2 * step + 1);
            const __m128i b0 = _mm_load_si128(s1 + 2 * step), b1 = _mm_load_si128(s1 + 2 * step + 1);
            // Luma sits in the even bytes, which are the low halves of the little-endian words.
            // Masking therefore leaves samples that are already widened and in order.
            _mm_store_si128(y0 + 2 * step, _mm_and_si128(a0, lowBytes));
            _mm_store_si128(y0 + 2 * step + 1, _mm_and_si128(a1, lowBytes));
            _mm_store_si128(y1 + 2 * step, _mm_and_si128(b0, lowBytes));
            _mm_store_si128(y1 + 2 * step + 1, _mm_and_si128(b1, lowBytes));
            const __m128i c0 = _mm_srli_epi16(a0, 8), c1 = _mm_srli_epi16(a1, 8);  // U V U V ...
            // The shift pair clears the V word of each dword and keeps U, while V below needs only
            // the right shift. The pack saturates as signed, which cannot alter values of 0 to
            // 255.
            _mm_store_si128(uk + step, _mm_packs_epi32(_mm_srli_epi32(_mm_slli_epi32(c0, 16), 16),
                                                       _mm_srli_epi32(_mm_slli_epi32(c1, 16), 16)));
            _mm_store_si128(vk + step, _mm_packs_epi32(_mm_srli_epi32(c0, 16), _mm_srli_epi32(c1, 16)));
        }
    }
}
