// Built with -mmmx alone: packed 4:2:2 (YUY2, UYVY) to YUV420SE, 8 pixels a
// step, chroma from the even line of each pair. No SSE register is used;
// the prefetch hints are issued only on processors that have them.
#include <mmintrin.h>

#include "CpuHelpers.h"
#include "PlanarYuvConverters.h"

namespace {

typedef __m64 UnalignedM64 __attribute__((aligned(1), may_alias));

enum Hint { NoHint, PrefetchAhead, NonTemporalAfter };

inline void PrefetchT0(const MvxByte* p)
{
    __asm__ __volatile__("prefetcht0 %0" : : "m"(*p));
}

inline void PrefetchNta(const MvxByte* p)
{
    __asm__ __volatile__("prefetchnta %0" : : "m"(*p));
}

// prefetcht0 and prefetchnta came with SSE (and AMD's MMX extensions); on
// a processor with plain MMX they are invalid instructions.
bool HasPrefetch()
{
    static const bool has = (CPU_QueryFeatures() & CpuQuerySse) != 0;
    return has;
}

// Luma words of four pixels from 8 packed bytes, and the chroma words
// (C0 C1 C0' C1' ...: U V U V for both orders).
template <bool Uyvy> inline __m64 LumaOf(__m64 packed, __m64 lowBytes)
{
    return Uyvy ? _mm_srli_pi16(packed, 8) : _mm_and_si64(packed, lowBytes);
}

template <bool Uyvy> inline __m64 ChromaOf(__m64 packed, __m64 lowBytes)
{
    return Uyvy ? _mm_and_si64(packed, lowBytes) : _mm_srli_pi16(packed, 8);
}

template <bool Uyvy, Hint H>
void PackedTo420Mmx(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v)
{
    const __m64 lowBytes = _mm_set1_pi16(0x00FF);
    const int half = width / 2;
    for (int k = 0; k < height / 2; ++k) {
        const MvxByte* s0 = source + (ptrdiff_t)(2 * k) * 2 * width;
        const MvxByte* s1 = s0 + 2 * width;
        UnalignedM64* y0 = reinterpret_cast<UnalignedM64*>(y + (ptrdiff_t)(2 * k) * width);
        UnalignedM64* y1 = reinterpret_cast<UnalignedM64*>(y + (ptrdiff_t)(2 * k + 1) * width);
        UnalignedM64* uk = reinterpret_cast<UnalignedM64*>(u + (ptrdiff_t)k * half);
        UnalignedM64* vk = reinterpret_cast<UnalignedM64*>(v + (ptrdiff_t)k * half);
        for (int x = 0; x + 8 <= width; x += 8) {
            const MvxByte* p0 = s0 + 2 * x;
            const MvxByte* p1 = s1 + 2 * x;
            if (H == PrefetchAhead) {
                PrefetchT0(p0 + 16);
                PrefetchT0(p1 + 16);
            }
            const __m64 a0 = *reinterpret_cast<const UnalignedM64*>(p0);
            const __m64 a1 = *reinterpret_cast<const UnalignedM64*>(p0 + 8);
            const __m64 b0 = *reinterpret_cast<const UnalignedM64*>(p1);
            const __m64 b1 = *reinterpret_cast<const UnalignedM64*>(p1 + 8);
            y0[x / 4] = LumaOf<Uyvy>(a0, lowBytes);
            y0[x / 4 + 1] = LumaOf<Uyvy>(a1, lowBytes);
            y1[x / 4] = LumaOf<Uyvy>(b0, lowBytes);
            y1[x / 4 + 1] = LumaOf<Uyvy>(b1, lowBytes);
            const __m64 c0 = ChromaOf<Uyvy>(a0, lowBytes);  // U0 V0 U1 V1
            const __m64 c1 = ChromaOf<Uyvy>(a1, lowBytes);  // U2 V2 U3 V3
            uk[x / 8] =
                _mm_packs_pi32(_mm_srli_pi32(_mm_slli_pi32(c0, 16), 16), _mm_srli_pi32(_mm_slli_pi32(c1, 16), 16));
            vk[x / 8] = _mm_packs_pi32(_mm_srli_pi32(c0, 16), _mm_srli_pi32(c1, 16));
            if (H == NonTemporalAfter) {
                PrefetchNta(p0 + 16);
                PrefetchNta(p1 + 16);
            }
        }
    }
    _mm_empty();
}

}  // namespace

extern "C" void convertYUY2ToYUV420SE_MMX(int, int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                          MvxWord* v)
{
    if (HasPrefetch())
        PackedTo420Mmx<false, PrefetchAhead>(width, height, source, y, u, v);
    else
        PackedTo420Mmx<false, NoHint>(width, height, source, y, u, v);
}

extern "C" void convertYUY2ToYUV420SE_nofilter_MMX(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                                   MvxWord* v)
{
    if (HasPrefetch())
        PackedTo420Mmx<false, NonTemporalAfter>(width, height, source, y, u, v);
    else
        PackedTo420Mmx<false, NoHint>(width, height, source, y, u, v);
}

extern "C" void convertUYVYToYUV420SE_MMX(int, int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                          MvxWord* v)
{
    PackedTo420Mmx<true, NoHint>(width, height, source, y, u, v);
}

extern "C" void convertUYVYToYUV420SE_nofilter_MMX(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                                   MvxWord* v)
{
    PackedTo420Mmx<true, NoHint>(width, height, source, y, u, v);
}
