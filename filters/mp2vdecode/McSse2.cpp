// The SSE2 motion-compensation kernels, built with -msse2: byte averages
// over 16 (or 8) samples, exact in every case. The xy case is the average of
// the two rows' horizontal averages, less the one it rounds up too far: the
// lowest bit where either pair's average was rounded up and the two averages
// differ in that bit (as the MMXEXT family does). An approximation there
// would make every predicted picture drift from other decoders' by a level
// more each time. The 16-wide kernels store with aligned 16-byte writes.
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
    if (HalfX && HalfY) {
        // P = avg2(a, b) of a row, Q of the row below; out = avg2(P, Q) -
        // ((a ^ b | c ^ d) & (P ^ Q) & 1), which is (a + b + c + d + 2) >> 2.
        __m128i a = R::Ref(ref), b = R::Ref(ref + 1);
        __m128i top = _mm_avg_epu8(a, b), topOdd = _mm_xor_si128(a, b);
        for (int i = 0; i < height; ++i, dest += stride) {
            ref += stride;
            a = R::Ref(ref);
            b = R::Ref(ref + 1);
            const __m128i bottom = _mm_avg_epu8(a, b), bottomOdd = _mm_xor_si128(a, b);
            const __m128i over =
                _mm_and_si128(_mm_and_si128(_mm_or_si128(topOdd, bottomOdd), _mm_xor_si128(top, bottom)), one);
            Put<Width, Average>(dest, _mm_sub_epi8(_mm_avg_epu8(top, bottom), over));
            top = bottom;
            topOdd = bottomOdd;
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
