// Built with -mmmx alone: bottom-up RGB32 and RGB24 to YUV420SE, four pixels
// of two lines a step, with the MMX coefficient set (Q12 luma, Q14 chroma of
// the block sums).
#include <mmintrin.h>
#include <string.h>

#include "PlanarYuvConverters.h"

namespace {

typedef __m64 UnalignedM64 __attribute__((aligned(1), may_alias));

// Pixels as words B, G, R, x; the x lane is multiplied by 0.
struct FourPixels {
    __m64 p[4];
};

inline FourPixels LoadRgb32(const MvxByte* s, __m64 zero)
{
    const __m64 a = *reinterpret_cast<const UnalignedM64*>(s);
    const __m64 b = *reinterpret_cast<const UnalignedM64*>(s + 8);
    return {
        {_mm_unpacklo_pi8(a, zero), _mm_unpackhi_pi8(a, zero), _mm_unpacklo_pi8(b, zero), _mm_unpackhi_pi8(b, zero)}};
}

// Four 3-byte pixels from exactly 12 bytes.
inline FourPixels LoadRgb24(const MvxByte* s, __m64 zero)
{
    const __m64 a = *reinterpret_cast<const UnalignedM64*>(s);  // B0 G0 R0 B1 G1 R1 B2 G2
    int tail;
    memcpy(&tail, s + 8, 4);
    const __m64 b = _mm_cvtsi32_si64(tail);  // R2 B3 G3 R3
    return {{_mm_unpacklo_pi8(a, zero), _mm_unpacklo_pi8(_mm_srli_si64(a, 24), zero),
             _mm_unpacklo_pi8(_mm_or_si64(_mm_srli_si64(a, 48), _mm_slli_si64(b, 16)), zero),
             _mm_unpacklo_pi8(_mm_srli_si64(b, 8), zero)}};
}

// The sums of the two dword lanes of m and n: (lo(m) + hi(m), lo(n) + hi(n)).
inline __m64 PairSums(__m64 m, __m64 n)
{
    return _mm_add_pi32(_mm_unpacklo_pi32(m, n), _mm_unpackhi_pi32(m, n));
}

// Luma of one line's four pixels; adds the pixels of each 2 x 2 block to
// its sum.
template <bool Rgb24> inline __m64 LineLuma(const MvxByte* s, __m64& left, __m64& right)
{
    const __m64 zero = _mm_setzero_si64();
    const __m64 coefficients = _mm_set_pi16(0, 1053, 2077, 401);
    const FourPixels q = Rgb24 ? LoadRgb24(s, zero) : LoadRgb32(s, zero);
    left = _mm_add_pi16(left, _mm_add_pi16(q.p[0], q.p[1]));
    right = _mm_add_pi16(right, _mm_add_pi16(q.p[2], q.p[3]));
    const __m64 offset = _mm_set1_pi32(65536);
    const __m64 y01 = PairSums(_mm_madd_pi16(q.p[0], coefficients), _mm_madd_pi16(q.p[1], coefficients));
    const __m64 y23 = PairSums(_mm_madd_pi16(q.p[2], coefficients), _mm_madd_pi16(q.p[3], coefficients));
    return _mm_packs_pi32(_mm_srai_pi32(_mm_add_pi32(y01, offset), 12), _mm_srai_pi32(_mm_add_pi32(y23, offset), 12));
}

// One chroma component of the two blocks, as two words in the low half.
inline int BlockChroma(__m64 left, __m64 right, __m64 coefficients)
{
    const __m64 sums = PairSums(_mm_madd_pi16(left, coefficients), _mm_madd_pi16(right, coefficients));
    const __m64 c = _mm_srai_pi32(_mm_add_pi32(sums, _mm_set1_pi32(2097152)), 14);
    return _mm_cvtsi64_si32(_mm_packs_pi32(c, c));
}

template <bool Rgb24>
void RgbTo420Mmx(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v, int stride)
{
    const int pixelBytes = Rgb24 ? 3 : 4;
    const int half = width / 2;
    for (int k = 0; k < height / 2; ++k) {
        const MvxByte* upper = source + (ptrdiff_t)(height - 1 - 2 * k) * stride;
        const MvxByte* lower = source + (ptrdiff_t)(height - 2 - 2 * k) * stride;
        MvxWord* y0 = y + (ptrdiff_t)(2 * k) * width;
        MvxWord* y1 = y0 + width;
        MvxWord* uk = u + (ptrdiff_t)k * half;
        MvxWord* vk = v + (ptrdiff_t)k * half;
        for (int x = 0; x + 4 <= width; x += 4) {
            __m64 left = _mm_setzero_si64(), right = _mm_setzero_si64();
            *reinterpret_cast<UnalignedM64*>(y0 + x) = LineLuma<Rgb24>(upper + x * pixelBytes, left, right);
            *reinterpret_cast<UnalignedM64*>(y1 + x) = LineLuma<Rgb24>(lower + x * pixelBytes, left, right);
            const int uPair = BlockChroma(left, right, _mm_set_pi16(0, -606, -1192, 1798));
            const int vPair = BlockChroma(left, right, _mm_set_pi16(0, 1798, -1507, -291));
            memcpy(uk + x / 2, &uPair, 4);
            memcpy(vk + x / 2, &vPair, 4);
        }
    }
    _mm_empty();
}

}  // namespace

extern "C" void convertRGB32ToYUV420SE_MMX(int, int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                           MvxWord* v, int stride)
{
    if (stride == 0)
        stride = ((width + 15) & ~15) * 4;
    RgbTo420Mmx<false>(width, height, source, y, u, v, stride);
}

extern "C" void convertRGB24ToYUV420SE_MMX(int, int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                           MvxWord* v, int stride)
{
    // The stride is the caller's to give; 0 is taken as packed rows rather
    // than reading every line from the same memory.
    if (stride == 0)
        stride = width * 3;
    RgbTo420Mmx<true>(width, height, source, y, u, v, stride);
}
