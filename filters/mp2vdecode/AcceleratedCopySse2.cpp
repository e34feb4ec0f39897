// Built with -msse2.
#include <emmintrin.h>

#include "AcceleratedCopy.h"

// A count of 200 takes one pass of 128 bytes and a byte-wise tail of 72.
void CopyBlocksSse2(void* dest, const void* src, size_t count)
{
    // Both addresses are 16-byte aligned (the caller checks).
    const __m128i* s = static_cast<const __m128i*>(src);
    __m128i* d = static_cast<__m128i*>(dest);
    // The pointers step in 16-byte vectors, so 8 of them make one block.
    for (size_t blocks = count / 128; blocks; --blocks, s += 8, d += 8) {
        _mm_prefetch(reinterpret_cast<const char*>(s + 8), _MM_HINT_NTA);
        const __m128i r0 = _mm_load_si128(s + 0), r1 = _mm_load_si128(s + 1);
        const __m128i r2 = _mm_load_si128(s + 2), r3 = _mm_load_si128(s + 3);
        const __m128i r4 = _mm_load_si128(s + 4), r5 = _mm_load_si128(s + 5);
        const __m128i r6 = _mm_load_si128(s + 6), r7 = _mm_load_si128(s + 7);
        // Unlike streamed stores, these leave the copied data in the caches, ready for a reader
        // that follows.
        _mm_store_si128(d + 0, r0);
        _mm_store_si128(d + 1, r1);
        _mm_store_si128(d + 2, r2);
        _mm_store_si128(d + 3, r3);
        _mm_store_si128(d + 4, r4);
        _mm_store_si128(d + 5, r5);
        _mm_store_si128(d + 6, r6);
        _mm_store_si128(d + 7, r7);
    }
    // Both pointers now stand just past the last whole block, where the tail begins.
    const unsigned char* sb = reinterpret_cast<const unsigned char*>(s);
    unsigned char* db = reinterpret_cast<unsigned char*>(d);
    for (size_t tail = count % 128; tail; --tail)
        *db++ = *sb++;
    _mm_empty();
    _mm_sfence();
}
