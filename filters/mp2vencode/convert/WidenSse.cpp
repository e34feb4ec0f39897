// Built with -msse: MMX widening with non-temporal 8-byte stores and a
// non-temporal prefetch of the next block, so the planes that the engine
// reads later do not displace the cache.
#include <xmmintrin.h>

#include "PlanarYuvConverters.h"
#include "PlanarYuvSources.h"

namespace {

typedef __m64 UnalignedM64 __attribute__((aligned(1), may_alias));

}  // namespace

extern "C" void expandBytesToWords_SSE(MvxWord* destination, const MvxByte* source, int count)
{
    if (count <= 0)
        return;
    const int head = count % 16;
    const __m64 zero = _mm_setzero_si64();
    for (int at = count - 16; at >= head; at -= 16) {
        // The block read next lies before this one (a prefetch never faults).
        _mm_prefetch(reinterpret_cast<const char*>(source + at - 16), _MM_HINT_NTA);
        const __m64 a = *reinterpret_cast<const UnalignedM64*>(source + at);
        const __m64 b = *reinterpret_cast<const UnalignedM64*>(source + at + 8);
        __m64* d = reinterpret_cast<__m64*>(destination + at);
        _mm_stream_pi(d + 0, _mm_unpacklo_pi8(a, zero));
        _mm_stream_pi(d + 1, _mm_unpackhi_pi8(a, zero));
        _mm_stream_pi(d + 2, _mm_unpacklo_pi8(b, zero));
        _mm_stream_pi(d + 3, _mm_unpackhi_pi8(b, zero));
    }
    for (int i = 0; i < head; ++i)
        destination[i] = source[i];
    _mm_empty();
    _mm_sfence();
}

extern "C" void convertI420ToYUV420SE_SSE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                          MvxWord* v)
{
    mp2vconvert::WidenPlanar420(expandBytesToWords_SSE, source, width, height, false, y, u, v);
}

extern "C" void convertIYUVToYUV420SE_SSE(int, int, const MvxByte*, MvxWord*, MvxWord*, MvxWord*)
    __attribute__((alias("convertI420ToYUV420SE_SSE")));

extern "C" void convertYV12ToYUV420SE_SSE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                          MvxWord* v)
{
    mp2vconvert::WidenPlanar420(expandBytesToWords_SSE, source, width, height, true, y, u, v);
}
