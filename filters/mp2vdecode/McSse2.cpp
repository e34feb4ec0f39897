// The SSE2 motion-compensation kernels, built with -msse2: byte averages
// over 16 (or 8) samples, exact in the o, x and y cases. The xy case is the
// approximation this family is defined by: the horizontal averages of odd
// reference rows (counted from the block's first row) are lowered by 1,
// saturating at 0, before the vertical average; the 8-wide avg xy kernel
// instead lowers the vertical averages of each left column. The 16-wide
// kernels store with aligned 16-byte writes.
#include <emmintrin.h>

#include "McKernels.h"

namespace {

inline __m128i Load16(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline __m128i Load8(const uint8_t* p)
{
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

template <int Width> struct Rows;

template <> struct Rows<16> {
    static __m128i Ref(const uint8_t* p) { return Load16(p); }
    static __m128i Dest(const uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint8_t* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
};

template <> struct Rows<8> {
    static __m128i Ref(const uint8_t* p) { return Load8(p); }
    static __m128i Dest(const uint8_t* p) { return Load8(p); }
    static void Store(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
};

template <int Width, bool Average> inline void Put(uint8_t* dest, __m128i prediction)
{
    typedef Rows<Width> R;
    R::Store(dest, Average ? _mm_avg_epu8(prediction, R::Dest(dest)) : prediction);
}

template <int Width, int HalfX, int HalfY, bool Average>
void Mc(uint8_t* dest, const uint8_t* ref, int32_t stride, int32_t height)
{
    typedef Rows<Width> R;
    const __m128i one = _mm_set1_epi8(1);
    if (HalfX && HalfY && Average && Width == 8) {
        // V_j = avg2(ref[i][j], ref[i+1][j]); out = avg2(avg2(V_j - 1, V_j+1), dest).
        for (int i = 0; i < height; ++i, dest += stride, ref += stride) {
            const __m128i v0 = _mm_avg_epu8(Load8(ref), Load8(ref + stride));
            const __m128i v1 = _mm_avg_epu8(Load8(ref + 1), Load8(ref + stride + 1));
            Put<Width, true>(dest, _mm_avg_epu8(_mm_subs_epu8(v0, one), v1));
        }
    } else if (HalfX && HalfY) {
        // A_k = avg2(ref[k][j], ref[k][j+1]), lowered by 1 for odd k; out row i
        // = avg2(A_i, A_i+1).
        __m128i top = _mm_avg_epu8(R::Ref(ref), R::Ref(ref + 1));
        for (int i = 0; i < height; ++i, dest += stride) {
            ref += stride;
            __m128i bottom = _mm_avg_epu8(R::Ref(ref), R::Ref(ref + 1));
            if ((i & 1) == 0)
                bottom = _mm_subs_epu8(bottom, one);
            Put<Width, Average>(dest, _mm_avg_epu8(top, bottom));
            top = bottom;
        }
    } else {
        for (int i = 0; i < height; ++i, dest += stride, ref += stride) {
            __m128i p = R::Ref(ref);
            if (HalfX)
                p = _mm_avg_epu8(p, R::Ref(ref + 1));
            if (HalfY)
                p = _mm_avg_epu8(p, R::Ref(ref + stride));
            Put<Width, Average>(dest, p);
        }
    }
}

}  // namespace

const McTable McTableSse2 = MVX_MC_TABLE_OF(Mc);
