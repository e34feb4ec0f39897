// The SSE2 inverse DCT, built with -msse2. Natural coefficient order; a row
// pass of exact 32-bit products (shift 12, rounding 2048) and a column pass
// of saturating 16-bit steps on all eight columns at once, with its
// correction constants; the order of the saturating steps is part of the
// result.
#include <emmintrin.h>
#include <string.h>

#include "IdctKernels.h"

namespace {

struct alignas(16) RowTable {
    int16_t a[8], b[8], c[8], d[8];
};

// pmaddwd operands for [x0 x2]x4, [x4 x6]x4, [x1 x3]x4 and [x5 x7]x4: the
// first two give a0..a3, the last two b0..b3.
constexpr RowTable MakeRowTable(int16_t c1, int16_t c2, int16_t c3, int16_t c4, int16_t c5, int16_t c6, int16_t c7)
{
    return RowTable{
        {c4, c2, c4, c6, c4, (int16_t)-c6, c4, (int16_t)-c2},
        {c4, c6, (int16_t)-c4, (int16_t)-c2, (int16_t)-c4, c2, c4, (int16_t)-c6},
        {c1, c3, c3, (int16_t)-c7, c5, (int16_t)-c1, c7, (int16_t)-c5},
        {c5, c7, (int16_t)-c1, (int16_t)-c5, c7, c3, c3, (int16_t)-c1},
    };
}

constexpr RowTable kRowTables[4] = {
    MakeRowTable(22725, 21407, 19266, 16384, 12873, 8867, 4520),
    MakeRowTable(31521, 29692, 26722, 22725, 17855, 12299, 6270),
    MakeRowTable(29692, 27969, 25172, 21407, 16819, 11585, 5906),
    MakeRowTable(26722, 25172, 22654, 19266, 15137, 10426, 5315),
};
constexpr int kRowTableOfRow[8] = {0, 1, 2, 3, 0, 3, 2, 1};

inline __m128i Row(__m128i x, const RowTable& t)
{
    // [x0 x2 x1 x3 | x4 x6 x5 x7]
    const __m128i s = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xD8), 0xD8);
    const __m128i x02 = _mm_shuffle_epi32(s, 0x00), x13 = _mm_shuffle_epi32(s, 0x55);
    const __m128i x46 = _mm_shuffle_epi32(s, 0xAA), x57 = _mm_shuffle_epi32(s, 0xFF);
    const __m128i* tab = reinterpret_cast<const __m128i*>(&t);
    const __m128i a = _mm_add_epi32(_mm_madd_epi16(x02, tab[0]), _mm_madd_epi16(x46, tab[1]));
    const __m128i b = _mm_add_epi32(_mm_madd_epi16(x13, tab[2]), _mm_madd_epi16(x57, tab[3]));
    const __m128i r = _mm_set1_epi32(2048);
    const __m128i lo = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(a, b), r), 12);
    const __m128i hi = _mm_srai_epi32(_mm_add_epi32(_mm_sub_epi32(a, b), r), 12);
    return _mm_packs_epi32(lo, _mm_shuffle_epi32(hi, 0x1B));
}

// Both passes; y receives the eight result rows.
inline void Transform(const int16_t* block, __m128i y[8])
{
    const __m128i* in = reinterpret_cast<const __m128i*>(block);
    __m128i x[8];
    for (int r = 0; r < 8; ++r)
        x[r] = Row(_mm_load_si128(in + r), kRowTables[kRowTableOfRow[r]]);

    const __m128i t1 = _mm_set1_epi16(13036), t2 = _mm_set1_epi16(27146);
    const __m128i t3m = _mm_set1_epi16(-21746), c4m = _mm_set1_epi16(-19195);
    const __m128i one = _mm_set1_epi16(1), sixteen = _mm_set1_epi16(16), fifteen = _mm_set1_epi16(15);

    const __m128i t5 = _mm_adds_epi16(_mm_mulhi_epi16(x[5], t3m), x[5]);
    const __m128i t3 = _mm_adds_epi16(_mm_mulhi_epi16(x[3], t3m), x[3]);
    const __m128i s35 = _mm_adds_epi16(t5, x[3]);
    const __m128i e35 = _mm_subs_epi16(x[5], t3);
    const __m128i d17 = _mm_subs_epi16(_mm_mulhi_epi16(x[1], t1), x[7]);
    const __m128i s17 = _mm_adds_epi16(_mm_mulhi_epi16(x[7], t1), x[1]);
    const __m128i s26 = _mm_adds_epi16(_mm_mulhi_epi16(x[6], t2), x[2]);
    const __m128i d26 = _mm_subs_epi16(_mm_mulhi_epi16(x[2], t2), x[6]);
    const __m128i b0 = _mm_adds_epi16(_mm_adds_epi16(s35, s17), one);
    const __m128i s12 = _mm_subs_epi16(s17, s35);
    const __m128i d12 = _mm_adds_epi16(_mm_subs_epi16(d17, e35), one);
    const __m128i b3 = _mm_adds_epi16(d17, e35);
    const __m128i g = _mm_adds_epi16(s12, d12), h = _mm_subs_epi16(s12, d12);
    const __m128i b1 = _mm_or_si128(_mm_adds_epi16(g, _mm_mulhi_epi16(g, c4m)), one);
    const __m128i b2 = _mm_or_si128(_mm_adds_epi16(_mm_mulhi_epi16(h, c4m), h), one);
    const __m128i s04 = _mm_adds_epi16(x[4], x[0]);
    const __m128i d04 = _mm_subs_epi16(x[0], x[4]);
    const __m128i a0 = _mm_adds_epi16(_mm_adds_epi16(s04, s26), sixteen);
    const __m128i a3 = _mm_adds_epi16(_mm_subs_epi16(s04, s26), fifteen);
    const __m128i a1 = _mm_adds_epi16(_mm_adds_epi16(d04, d26), sixteen);
    const __m128i a2 = _mm_adds_epi16(_mm_subs_epi16(d04, d26), fifteen);
    y[0] = _mm_srai_epi16(_mm_adds_epi16(b0, a0), 5);
    y[1] = _mm_srai_epi16(_mm_adds_epi16(a1, b1), 5);
    y[2] = _mm_srai_epi16(_mm_adds_epi16(a2, b2), 5);
    y[3] = _mm_srai_epi16(_mm_adds_epi16(b3, a3), 5);
    y[4] = _mm_srai_epi16(_mm_subs_epi16(a3, b3), 5);
    y[5] = _mm_srai_epi16(_mm_subs_epi16(a2, b2), 5);
    y[6] = _mm_srai_epi16(_mm_subs_epi16(a1, b1), 5);
    y[7] = _mm_srai_epi16(_mm_subs_epi16(a0, b0), 5);
}

// True when every coefficient but the DC one is zero.
inline bool OnlyDc(const int16_t* block)
{
    const __m128i* in = reinterpret_cast<const __m128i*>(block);
    __m128i any = _mm_srli_si128(_mm_load_si128(in), 2);
    for (int r = 1; r < 8; ++r)
        any = _mm_or_si128(any, _mm_load_si128(in + r));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
}

// Transform of a block whose only coefficient is the DC one, to the bit.
// The row pass leaves v = 4 * dc (saturated) across the first row and zeros
// below it; in the column pass every odd part then reduces to the rounding
// constants 1 and -1, so the eight rows take four values of v.
inline void TransformDc(int16_t dc, __m128i y[8])
{
    const int wide = 4 * (int)dc;
    const __m128i v = _mm_set1_epi16((int16_t)(wide > 32767 ? 32767 : wide < -32768 ? -32768 : wide));
    const __m128i one = _mm_set1_epi16(1);
    const __m128i a0 = _mm_adds_epi16(v, _mm_set1_epi16(16));
    const __m128i a3 = _mm_adds_epi16(v, _mm_set1_epi16(15));
    y[0] = y[1] = _mm_srai_epi16(_mm_adds_epi16(a0, one), 5);
    y[2] = _mm_srai_epi16(_mm_subs_epi16(a3, one), 5);
    y[3] = y[4] = _mm_srai_epi16(a3, 5);
    y[5] = _mm_srai_epi16(_mm_adds_epi16(a3, one), 5);
    y[6] = y[7] = _mm_srai_epi16(_mm_subs_epi16(a0, one), 5);
}

inline void Clear(int16_t* block)
{
    __m128i* p = reinterpret_cast<__m128i*>(block);
    const __m128i z = _mm_setzero_si128();
    for (int i = 0; i < 8; ++i)
        _mm_store_si128(p + i, z);
}

inline void StoreRow8(uint8_t* dest, __m128i v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dest), v);
}
inline __m128i LoadRow8(const uint8_t* src)
{
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
}

}  // namespace

void IdctInitSse2() {}

void IdctTransformSse2(int16_t* block)
{
    __m128i y[8];
    Transform(block, y);
    __m128i* out = reinterpret_cast<__m128i*>(block);
    for (int i = 0; i < 8; ++i)
        _mm_store_si128(out + i, y[i]);
}

// Flat blocks are common (intra blocks of plain areas, non-intra blocks of
// a small correction), and the full transform of one costs ten times its
// shortcut; both give the same bytes.
void IdctCopySse2(int16_t* block, uint8_t* dest, int32_t stride)
{
    __m128i y[8];
    if (OnlyDc(block)) {
        TransformDc(block[0], y);
        for (int i = 0; i < 8; ++i, dest += stride)
            StoreRow8(dest, _mm_packus_epi16(y[i], y[i]));
        block[0] = 0;
        return;
    }
    Transform(block, y);
    for (int i = 0; i < 8; ++i, dest += stride)
        StoreRow8(dest, _mm_packus_epi16(y[i], y[i]));
    Clear(block);
}

void IdctAddSse2(int32_t last, int16_t* block, uint8_t* dest, int32_t stride)
{
    __m128i y[8];
    // `last` only says where to look: the block itself decides.
    const bool dc = last == IdctLastDcOnly && OnlyDc(block);
    if (dc)
        TransformDc(block[0], y);
    else
        Transform(block, y);
    const __m128i z = _mm_setzero_si128();
    for (int i = 0; i < 8; ++i, dest += stride) {
        const __m128i d = _mm_unpacklo_epi8(LoadRow8(dest), z);
        const __m128i s = _mm_adds_epi16(d, y[i]);
        StoreRow8(dest, _mm_packus_epi16(s, s));
    }
    if (dc)
        block[0] = 0;
    else
        Clear(block);
}
