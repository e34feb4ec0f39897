// Built with -mmmx.
#include <mmintrin.h>

#include "AcceleratedCopy.h"

void CopyBlocksMmx(void* dest, const void* src, size_t count)
{
    // Both addresses are 8-byte aligned (the caller checks).
    const __m64* s = static_cast<const __m64*>(src);
    __m64* d = static_cast<__m64*>(dest);
    for (size_t blocks = count / 64; blocks; --blocks, s += 8, d += 8) {
        const __m64 r0 = s[0], r1 = s[1], r2 = s[2], r3 = s[3];
        const __m64 r4 = s[4], r5 = s[5], r6 = s[6], r7 = s[7];
        d[0] = r0;
        d[1] = r1;
        d[2] = r2;
        d[3] = r3;
        d[4] = r4;
        d[5] = r5;
        d[6] = r6;
        d[7] = r7;
    }
    const unsigned char* sb = reinterpret_cast<const unsigned char*>(s);
    unsigned char* db = reinterpret_cast<unsigned char*>(d);
    for (size_t tail = count % 64; tail; --tail)
        *db++ = *sb++;
    // The conversion code that calls this goes on to floating point in
    // places; a copy is no hot MMX loop, so it cleans up after itself.
    _mm_empty();
}
