// Built with -msse: 128-bit registers and non-temporal stores, no SSE2.
#include <xmmintrin.h>

#include "AcceleratedCopy.h"

// Moves 128 bytes per pass and the rest one by one: for 300 bytes, two passes and a tail of 44.
void CopyBlocksSse(void* dest, const void* src, size_t count)
{
    // Both addresses are 16-byte aligned (the caller checks).
    const float* s = static_cast<const float*>(src);
    float* d = static_cast<float*>(dest);
    for (size_t blocks = count / 128; blocks; --blocks, s += 32, d += 32) {
        // Asks for the next block early; past the end of the source this does no harm, as a
        // prefetch does not fault.
        _mm_prefetch(reinterpret_cast<const char*>(s + 32), _MM_HINT_NTA);
        const __m128 r0 = _mm_load_ps(s + 0), r1 = _mm_load_ps(s + 4);
        const __m128 r2 = _mm_load_ps(s + 8), r3 = _mm_load_ps(s + 12);
        const __m128 r4 = _mm_load_ps(s + 16), r5 = _mm_load_ps(s + 20);
        const __m128 r6 = _mm_load_ps(s + 24), r7 = _mm_load_ps(s + 28);
        // These stores bypass the caches, so a large copy does not push out other data.
        _mm_stream_ps(d + 0, r0);
        _mm_stream_ps(d + 4, r1);
        _mm_stream_ps(d + 8, r2);
        _mm_stream_ps(d + 12, r3);
        _mm_stream_ps(d + 16, r4);
        _mm_stream_ps(d + 20, r5);
        _mm_stream_ps(d + 24, r6);
        _mm_stream_ps(d + 28, r7);
    }
    const unsigned char* sb = reinterpret_cast<const unsigned char*>(s);
    unsigned char* db = reinterpret_cast<unsigned char*>(d);
    for (size_t tail = count % 128; tail; --tail)
        *db++ = *sb++;
    _mm_empty();
    // Streamed stores are weakly ordered; the fence puts them before later stores.
    _mm_sfence();
}
