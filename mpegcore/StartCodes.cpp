#include "mpegcore/StartCodes.h"

#include <emmintrin.h>

namespace mpegcore {

namespace {

bool haveSse2()
{
    static const bool sse2 = (__builtin_cpu_init(), __builtin_cpu_supports("sse2") != 0);
    return sse2;
}

// Whether bytes i and i + 1 are both zero, for the 16 positions i from p.
__attribute__((target("sse2"))) inline __m128i zeroPairs(const uint8_t* p, __m128i zero)
{
    const __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero);
    const __m128i b = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), zero);
    return _mm_and_si128(a, b);
}

// Moves p over whole 32-byte runs in which no two zero bytes follow each
// other (a prefix begins with two, so none can start in them), as long as
// 34 bytes are left: the pair that would start at a run's last byte ends in
// the byte after it, and the two after a run may still complete a prefix
// begun in it, which the byte steps see to. Coded data holds single zero
// bytes often enough that most runs of 32 have one, but pairs seldom.
__attribute__((target("sse2"))) const uint8_t* passPairFree(const uint8_t* p, const uint8_t* end)
{
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 34) {
        if (_mm_movemask_epi8(_mm_or_si128(zeroPairs(p, zero), zeroPairs(p + 16, zero))) != 0)
            break;
        p += 32;
    }
    return p;
}

}  // namespace

int resumeAtPrefix(const uint8_t* block, int from, int length)
{
    const uint8_t* p = block + from;
    const uint8_t* const end = block + length;
    const bool wide = haveSse2();
    while (p + 2 < end) {
        if (wide)
            p = passPairFree(p, end);
        // Byte steps over the run that holds a zero (or over the tail).
        const uint8_t* const until = end - p >= 34 ? p + 32 : end;
        while (p + 2 < end && p < until) {
            if (p[2] > 1)
                p += 3;
            else if (p[1] != 0)
                p += 2;
            else if (p[0] != 0 || p[2] != 1)
                p += 1;
            else
                return int(p - block);
        }
    }
    const int stop = int(p - block) - 2;
    return stop > from ? stop : from;
}

int findPrefix(const uint8_t* block, int from, int length)
{
    if (from < 0 || length - from < 3)
        return length;
    const int at = resumeAtPrefix(block, from, length);
    return at + 3 <= length && isStartCodePrefix(block + at) ? at : length;
}

}  // namespace mpegcore
