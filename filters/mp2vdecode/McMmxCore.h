// The MMX motion-compensation kernels, shared by the MMX family and the
// MMXEXT family; both give the exact predictions. MMX averages two byte
// groups as (u | v) - (((u ^ v) & 0xFE) >> 1) and the four-sample average
// in 16-bit lanes; MMXEXT uses the byte-average instruction and corrects
// the four-sample case to the exact result. Included only by McMmx.cpp and
// McMmxExt.cpp.
#pragma once

#include <mmintrin.h>

#include "MmxExtInstructions.h"
#include "McKernels.h"

namespace mcmmx {

inline __m64 Load(const void* p)
{
    return *static_cast<const UnalignedM64*>(p);
}
inline void Store(void* p, __m64 v)
{
    *static_cast<UnalignedM64*>(p) = v;
}

template <bool Ext> inline __m64 Avg2(__m64 u, __m64 v)
{
    if constexpr (Ext)
        return AverageBytes(u, v);
    const __m64 half = _mm_srli_si64(_mm_and_si64(_mm_xor_si64(u, v), _mm_set1_pi8((char)0xFE)), 1);
    return _mm_sub_pi8(_mm_or_si64(u, v), half);
}

// What the four-sample average of a row pair carries from row to row.
template <bool Ext> struct RowPair;

// MMX: the horizontal sums a + b in 16-bit lanes.
template <> struct RowPair<false> {
    __m64 lo, hi;
    explicit RowPair(const uint8_t* p)
    {
        const __m64 z = _mm_setzero_si64();
        const __m64 a = Load(p), b = Load(p + 1);
        lo = _mm_add_pi16(_mm_unpacklo_pi8(a, z), _mm_unpacklo_pi8(b, z));
        hi = _mm_add_pi16(_mm_unpackhi_pi8(a, z), _mm_unpackhi_pi8(b, z));
    }
    static __m64 Average(const RowPair& top, const RowPair& bottom)
    {
        const __m64 two = _mm_set1_pi16(2);
        const __m64 lo = _mm_srli_pi16(_mm_add_pi16(_mm_add_pi16(top.lo, bottom.lo), two), 2);
        const __m64 hi = _mm_srli_pi16(_mm_add_pi16(_mm_add_pi16(top.hi, bottom.hi), two), 2);
        return _mm_packs_pu16(lo, hi);
    }
};

// MMXEXT: the rounded-up average of a and b and their difference bits.
template <> struct RowPair<true> {
    __m64 avg, diff;
    explicit RowPair(const uint8_t* p)
    {
        const __m64 a = Load(p), b = Load(p + 1);
        avg = AverageBytes(a, b);
        diff = _mm_xor_si64(a, b);
    }
    // avg2 of the two averages rounds up twice; take the extra 1 off where
    // both roundings were up or the sums split unevenly.
    static __m64 Average(const RowPair& top, const RowPair& bottom)
    {
        const __m64 r = AverageBytes(top.avg, bottom.avg);
        const __m64 odd = _mm_and_si64(_mm_or_si64(top.diff, bottom.diff), _mm_xor_si64(top.avg, bottom.avg));
        return _mm_sub_pi8(r, _mm_and_si64(odd, _mm_set1_pi8(1)));
    }
};

template <bool Ext, bool Average> inline void Put(uint8_t* dest, __m64 prediction)
{
    Store(dest, Average ? Avg2<Ext>(prediction, Load(dest)) : prediction);
}

template <bool Ext> struct Kernels {
    template <int Width, int HalfX, int HalfY, bool Average>
    static void Mc(uint8_t* dest, const uint8_t* ref, int32_t stride, int32_t height)
    {
        for (int g = 0; g < Width; g += 8) {
            uint8_t* d = dest + g;
            const uint8_t* r = ref + g;
            if (HalfX && HalfY) {
                RowPair<Ext> top(r);
                for (int i = 0; i < height; ++i, d += stride) {
                    r += stride;
                    const RowPair<Ext> bottom(r);
                    Put<Ext, Average>(d, RowPair<Ext>::Average(top, bottom));
                    top = bottom;
                }
            } else {
                for (int i = 0; i < height; ++i, d += stride, r += stride) {
                    __m64 p = Load(r);
                    if (HalfX)
                        p = Avg2<Ext>(p, Load(r + 1));
                    if (HalfY)
                        p = Avg2<Ext>(p, Load(r + stride));
                    Put<Ext, Average>(d, p);
                }
            }
        }
    }
};

}  // namespace mcmmx
