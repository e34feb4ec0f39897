// The MMX inverse DCT, shared by the MMX and the MMXEXT kernels: the
// MMXEXT form uses the word shuffle where MMX needs shifts and unpacks, with
// identical results. Included only by IdctMmx.cpp and IdctMmxExt.cpp.
//
// Row pass: the four-term sums of the row transform in exact 32-bit
// products (pmaddwd), plus the row's rounding constant, shifted right by 11
// and saturated to 16 bits. Column pass: saturating 16-bit butterflies with
// the tangent constants, shifted right by 6. The block's rows hold the
// frequencies x0 x2 x4 x6 x1 x3 x5 x7.
#pragma once

#include <mmintrin.h>

#include "MmxExtInstructions.h"
#include "IdctKernels.h"
#include "ScanTables.h"

namespace idctmmx {

struct RowCoefficients {
    int16_t c1, c2, c3, c4, c5, c6, c7;
};

// 2^14 sqrt2 cos(k pi / 16), and for rows i and 8 - i the same times
// sqrt2 cos(i pi / 16), rounded.
constexpr RowCoefficients kRowCoefficients[4] = {
    {22725, 21407, 19266, 16384, 12873, 8867, 4520},
    {31521, 29692, 26722, 22725, 17855, 12299, 6270},
    {29692, 27969, 25172, 21407, 16819, 11585, 5906},
    {26722, 25172, 22654, 19266, 15137, 10426, 5315},
};
constexpr int kRowTableOfRow[8] = {0, 1, 2, 3, 0, 3, 2, 1};
constexpr int32_t kRowRounding[8] = {65536, 3597, 2260, 1203, 1024, 120, 512, 512};

// pmaddwd operands of one row table: the even pairs [x0 x2 x0 x2] and
// [x4 x6 x4 x6] give [a0 a1] and [a2 a3]; the odd pairs [x1 x3 x1 x3] and
// [x5 x7 x5 x7] give [b0 b1] and [b2 b3].
struct alignas(8) RowTable {
    int16_t e02a[4], e46a[4], e02b[4], e46b[4];
    int16_t o13a[4], o57a[4], o13b[4], o57b[4];
};

constexpr RowTable MakeRowTable(const RowCoefficients& k)
{
    const int16_t c1 = k.c1, c2 = k.c2, c3 = k.c3, c4 = k.c4, c5 = k.c5, c6 = k.c6, c7 = k.c7;
    return RowTable{
        {c4, c2, c4, c6},
        {c4, c6, (int16_t)-c4, (int16_t)-c2},
        {c4, (int16_t)-c6, c4, (int16_t)-c2},
        {(int16_t)-c4, c2, c4, (int16_t)-c6},
        {c1, c3, c3, (int16_t)-c7},
        {c5, c7, (int16_t)-c1, (int16_t)-c5},
        {c5, (int16_t)-c1, c7, (int16_t)-c5},
        {c7, c3, c3, (int16_t)-c1},
    };
}

constexpr RowTable kRowTables[4] = {MakeRowTable(kRowCoefficients[0]), MakeRowTable(kRowCoefficients[1]),
                                    MakeRowTable(kRowCoefficients[2]), MakeRowTable(kRowCoefficients[3])};

inline __m64 Load(const void* p)
{
    return *static_cast<const UnalignedM64*>(p);
}
inline void Store(void* p, __m64 v)
{
    *static_cast<UnalignedM64*>(p) = v;
}

inline __m64 Set16(int16_t v)
{
    return _mm_set1_pi16(v);
}

template <bool Ext> inline __m64 SplatLowDword(__m64 v)
{
    if constexpr (Ext)
        return ShuffleWords<0x44>(v);
    return _mm_unpacklo_pi32(v, v);
}

template <bool Ext> inline __m64 SplatHighDword(__m64 v)
{
    if constexpr (Ext)
        return ShuffleWords<0xEE>(v);
    return _mm_unpackhi_pi32(v, v);
}

template <bool Ext> inline __m64 SwapDwords(__m64 v)
{
    if constexpr (Ext)
        return ShuffleWords<0x4E>(v);
    return _mm_or_si64(_mm_srli_si64(v, 32), _mm_slli_si64(v, 32));
}

template <bool Ext> inline void RowPass(int16_t* row, const RowTable& t, int32_t rounding)
{
    const __m64* tab = reinterpret_cast<const __m64*>(&t);
    const __m64 even = Load(row), odd = Load(row + 4);
    const __m64 x02 = SplatLowDword<Ext>(even), x46 = SplatHighDword<Ext>(even);
    const __m64 x13 = SplatLowDword<Ext>(odd), x57 = SplatHighDword<Ext>(odd);
    const __m64 a01 = _mm_add_pi32(_mm_madd_pi16(x02, tab[0]), _mm_madd_pi16(x46, tab[1]));
    const __m64 a23 = _mm_add_pi32(_mm_madd_pi16(x02, tab[2]), _mm_madd_pi16(x46, tab[3]));
    const __m64 b01 = _mm_add_pi32(_mm_madd_pi16(x13, tab[4]), _mm_madd_pi16(x57, tab[5]));
    const __m64 b23 = _mm_add_pi32(_mm_madd_pi16(x13, tab[6]), _mm_madd_pi16(x57, tab[7]));
    const __m64 r = _mm_set1_pi32(rounding);
    const __m64 y01 = _mm_srai_pi32(_mm_add_pi32(_mm_add_pi32(a01, b01), r), 11);
    const __m64 y23 = _mm_srai_pi32(_mm_add_pi32(_mm_add_pi32(a23, b23), r), 11);
    const __m64 y76 = _mm_srai_pi32(_mm_add_pi32(_mm_sub_pi32(a01, b01), r), 11);
    const __m64 y54 = _mm_srai_pi32(_mm_add_pi32(_mm_sub_pi32(a23, b23), r), 11);
    Store(row, _mm_packs_pi32(y01, y23));
    Store(row + 4, _mm_packs_pi32(SwapDwords<Ext>(y54), SwapDwords<Ext>(y76)));
}

// Four columns starting at `col`, in place.
inline void ColumnPass(int16_t* block, int col)
{
    const __m64 x0 = Load(block + col), x1 = Load(block + 8 + col);
    const __m64 x2 = Load(block + 16 + col), x3 = Load(block + 24 + col);
    const __m64 x4 = Load(block + 32 + col), x5 = Load(block + 40 + col);
    const __m64 x6 = Load(block + 48 + col), x7 = Load(block + 56 + col);
    const __m64 t1 = Set16(13036), t2 = Set16(27146), t3m = Set16(-21746), c4 = Set16(23170);

    const __m64 s17 = _mm_adds_pi16(x1, _mm_mulhi_pi16(x7, t1));
    const __m64 d17 = _mm_subs_pi16(_mm_mulhi_pi16(x1, t1), x7);
    const __m64 t3 = _mm_adds_pi16(_mm_mulhi_pi16(x3, t3m), x3);
    const __m64 t5 = _mm_adds_pi16(_mm_mulhi_pi16(x5, t3m), x5);
    const __m64 s35 = _mm_adds_pi16(t5, x3);
    const __m64 d35 = _mm_subs_pi16(t3, x5);
    const __m64 s26 = _mm_adds_pi16(_mm_mulhi_pi16(x6, t2), x2);
    const __m64 d26 = _mm_subs_pi16(_mm_mulhi_pi16(x2, t2), x6);

    const __m64 b0 = _mm_adds_pi16(s17, s35);
    const __m64 b3 = _mm_subs_pi16(d17, d35);
    const __m64 s12 = _mm_subs_pi16(s17, s35);
    const __m64 d12 = _mm_adds_pi16(d17, d35);
    __m64 b1 = _mm_mulhi_pi16(_mm_adds_pi16(s12, d12), c4);
    b1 = _mm_adds_pi16(b1, b1);
    __m64 b2 = _mm_mulhi_pi16(_mm_subs_pi16(s12, d12), c4);
    b2 = _mm_adds_pi16(b2, b2);

    const __m64 s04 = _mm_adds_pi16(x0, x4);
    const __m64 d04 = _mm_subs_pi16(x0, x4);
    const __m64 a0 = _mm_adds_pi16(s04, s26);
    const __m64 a3 = _mm_subs_pi16(s04, s26);
    const __m64 a1 = _mm_adds_pi16(d04, d26);
    const __m64 a2 = _mm_subs_pi16(d04, d26);

    Store(block + col, _mm_srai_pi16(_mm_adds_pi16(a0, b0), 6));
    Store(block + 8 + col, _mm_srai_pi16(_mm_adds_pi16(a1, b1), 6));
    Store(block + 16 + col, _mm_srai_pi16(_mm_adds_pi16(a2, b2), 6));
    Store(block + 24 + col, _mm_srai_pi16(_mm_adds_pi16(a3, b3), 6));
    Store(block + 32 + col, _mm_srai_pi16(_mm_subs_pi16(a3, b3), 6));
    Store(block + 40 + col, _mm_srai_pi16(_mm_subs_pi16(a2, b2), 6));
    Store(block + 48 + col, _mm_srai_pi16(_mm_subs_pi16(a1, b1), 6));
    Store(block + 56 + col, _mm_srai_pi16(_mm_subs_pi16(a0, b0), 6));
}

template <bool Ext> inline void Transform(int16_t* block)
{
    static constexpr int kOrder[8] = {0, 4, 1, 7, 2, 6, 3, 5};
    for (int r : kOrder)
        RowPass<Ext>(block + 8 * r, kRowTables[kRowTableOfRow[r]], kRowRounding[r]);
    ColumnPass(block, 0);
    ColumnPass(block, 4);
}

inline void Clear(int16_t* block)
{
    const __m64 z = _mm_setzero_si64();
    for (int i = 0; i < 64; i += 4)
        Store(block + i, z);
}

inline void WriteRows(const int16_t* block, uint8_t* dest, int32_t stride)
{
    for (int i = 0; i < 8; ++i, dest += stride)
        Store(dest, _mm_packs_pu16(Load(block + 8 * i), Load(block + 8 * i + 4)));
}

inline void AddRows(const int16_t* block, uint8_t* dest, int32_t stride)
{
    const __m64 z = _mm_setzero_si64();
    for (int i = 0; i < 8; ++i, dest += stride) {
        const __m64 d = Load(dest);
        const __m64 lo = _mm_adds_pi16(_mm_unpacklo_pi8(d, z), Load(block + 8 * i));
        const __m64 hi = _mm_adds_pi16(_mm_unpackhi_pi8(d, z), Load(block + 8 * i + 4));
        Store(dest, _mm_packs_pu16(lo, hi));
    }
}

// clamp(dest + dc) into all 64 bytes: add the positive part with unsigned
// saturation and take the negative part off the same way.
inline void AddConstant(int dc, uint8_t* dest, int32_t stride)
{
    const int up = dc > 0 ? (dc > 255 ? 255 : dc) : 0;
    const int down = dc < 0 ? (-dc > 255 ? 255 : -dc) : 0;
    const __m64 plus = _mm_set1_pi8((char)up), minus = _mm_set1_pi8((char)down);
    for (int i = 0; i < 8; ++i, dest += stride)
        Store(dest, _mm_subs_pu8(_mm_adds_pu8(Load(dest), plus), minus));
}

template <bool Ext> inline void Copy(int16_t* block, uint8_t* dest, int32_t stride)
{
    Transform<Ext>(block);
    WriteRows(block, dest, stride);
    Clear(block);
}

template <bool Ext> inline void Add(int32_t last, int16_t* block, uint8_t* dest, int32_t stride)
{
    if (last == IdctLastDcOnly && (block[0] & 7) != 4) {
        AddConstant((block[0] + 4) >> 3, dest, stride);
        block[0] = 0;
        block[63] = 0;
        return;
    }
    Transform<Ext>(block);
    AddRows(block, dest, stride);
    Clear(block);
}

}  // namespace idctmmx
