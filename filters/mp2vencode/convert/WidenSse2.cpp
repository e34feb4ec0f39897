// Built with -msse2: widening 16 samples a step in 128-bit registers.
#include <emmintrin.h>
#include <stdint.h>

#include "PlanarYuvConverters.h"
#include "PlanarYuvSources.h"

extern "C" void expandBytesToWords_SSE2(MvxWord* destination, const MvxByte* source, int count)
{
    if (count <= 0)
        return;
    const __m128i zero = _mm_setzero_si128();
    const int rest = count % 16;
    if (((uintptr_t)source & 15) == 0) {
        // Aligned source: from the start, non-temporal stores; the last
        // count % 16 one by one.
        const int blocks = count - rest;
        for (int at = 0; at < blocks; at += 16) {
            const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(source + at));
            __m128i* d = reinterpret_cast<__m128i*>(destination + at);
            _mm_stream_si128(d, _mm_unpacklo_epi8(a, zero));
            _mm_stream_si128(d + 1, _mm_unpackhi_epi8(a, zero));
        }
        for (int i = blocks; i < count; ++i)
            destination[i] = source[i];
        _mm_sfence();
        return;
    }
    // Any other source: from the end with unaligned loads; the first
    // count % 16 one by one. The blocks then start count % 16 samples into
    // the aligned destination, which keeps them aligned only when that is a
    // multiple of 8 samples.
    const bool alignedStores = (count % 8) == 0;
    for (int at = count - 16; at >= rest; at -= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + at));
        __m128i* d = reinterpret_cast<__m128i*>(destination + at);
        if (alignedStores) {
            _mm_store_si128(d, _mm_unpacklo_epi8(a, zero));
            _mm_store_si128(d + 1, _mm_unpackhi_epi8(a, zero));
        } else {
            _mm_storeu_si128(d, _mm_unpacklo_epi8(a, zero));
            _mm_storeu_si128(d + 1, _mm_unpackhi_epi8(a, zero));
        }
    }
    for (int i = 0; i < rest; ++i)
        destination[i] = source[i];
}

extern "C" void convertI420ToYUV420SE_SSE2(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                           MvxWord* v)
{
    mp2vconvert::WidenPlanar420(expandBytesToWords_SSE2, source, width, height, false, y, u, v);
}

extern "C" void convertIYUVToYUV420SE_SSE2(int, int, const MvxByte*, MvxWord*, MvxWord*, MvxWord*)
    __attribute__((alias("convertI420ToYUV420SE_SSE2")));

extern "C" void convertYV12ToYUV420SE_SSE2(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                           MvxWord* v)
{
    mp2vconvert::WidenPlanar420(expandBytesToWords_SSE2, source, width, height, true, y, u, v);
}
