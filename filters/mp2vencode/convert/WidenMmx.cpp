// Built with -mmmx alone: the widening of planar 8-bit pictures on MMX
// registers, and the planar members over it.
#include <mmintrin.h>

#include "PlanarYuvConverters.h"
#include "PlanarYuvSources.h"

namespace {

typedef __m64 UnalignedM64 __attribute__((aligned(1), may_alias));

}  // namespace

extern "C" void expandBytesToWords_MMX(MvxWord* destination, const MvxByte* source, int count)
{
    if (count <= 0)
        return;
    // From the end towards the start, 16 samples a step; the first count % 16
    // one by one.
    const int head = count % 16;
    const __m64 zero = _mm_setzero_si64();
    for (int at = count - 16; at >= head; at -= 16) {
        const __m64 a = *reinterpret_cast<const UnalignedM64*>(source + at);
        const __m64 b = *reinterpret_cast<const UnalignedM64*>(source + at + 8);
        UnalignedM64* d = reinterpret_cast<UnalignedM64*>(destination + at);
        d[0] = _mm_unpacklo_pi8(a, zero);
        d[1] = _mm_unpackhi_pi8(a, zero);
        d[2] = _mm_unpacklo_pi8(b, zero);
        d[3] = _mm_unpackhi_pi8(b, zero);
    }
    for (int i = 0; i < head; ++i)
        destination[i] = source[i];
    _mm_empty();
}

extern "C" void convertI420ToYUV420SE_MMX(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                          MvxWord* v)
{
    mp2vconvert::WidenPlanar420(expandBytesToWords_MMX, source, width, height, false, y, u, v);
}

extern "C" void convertIYUVToYUV420SE_MMX(int, int, const MvxByte*, MvxWord*, MvxWord*, MvxWord*)
    __attribute__((alias("convertI420ToYUV420SE_MMX")));

extern "C" void convertYV12ToYUV420SE_MMX(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                          MvxWord* v)
{
    mp2vconvert::WidenPlanar420(expandBytesToWords_MMX, source, width, height, true, y, u, v);
}

extern "C" void convertI420ToYUV422SE_MMX(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                          MvxWord* v)
{
    // The source is planar 4:2:2: chroma planes of w x h / 2 bytes each,
    // of which the (w/2) x h destination plane takes its samples.
    const int luma = width * height;
    const int chroma = (width / 2) * height;
    expandBytesToWords_MMX(y, source, luma);
    expandBytesToWords_MMX(u, source + luma, chroma);
    expandBytesToWords_MMX(v, source + luma + luma / 2, chroma);
}
