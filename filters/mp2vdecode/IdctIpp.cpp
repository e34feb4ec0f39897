// The accurate inverse DCT for intra blocks, built with -msse2: the
// separable orthonormal transform in single precision, each result rounded
// to the nearest integer and saturated to 16 bits. Natural coefficient
// order, so it stands only beside the SSE2 family.
#include <emmintrin.h>
#include <math.h>

#include "IdctKernels.h"

namespace {

// basis[k][n] = c(k) / 2 * cos((2n + 1) k pi / 16), c(0) = 1 / sqrt2, else 1.
struct alignas(16) Basis {
    float v[8][8];
};

Basis MakeBasis()
{
    Basis b;
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < 8; ++k)
        for (int n = 0; n < 8; ++n)
            b.v[k][n] = (float)((k == 0 ? sqrt(0.5) : 1.0) / 2.0 * cos((2 * n + 1) * k * pi / 16.0));
    return b;
}

const Basis kBasis = MakeBasis();

}  // namespace

void IdctTransformAccurate(int16_t* block)
{
    __m128i* rows = reinterpret_cast<__m128i*>(block);
    // Rows: r[k] = sum over l of X[k][l] * basis[l].
    __m128 r[8][2];
    for (int k = 0; k < 8; ++k) {
        const __m128i x = _mm_load_si128(rows + k);
        alignas(16) float xf[8];
        _mm_store_ps(xf, _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16)));
        _mm_store_ps(xf + 4, _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16)));
        __m128 lo = _mm_setzero_ps(), hi = _mm_setzero_ps();
        for (int l = 0; l < 8; ++l) {
            const __m128 s = _mm_set1_ps(xf[l]);
            lo = _mm_add_ps(lo, _mm_mul_ps(s, _mm_load_ps(kBasis.v[l])));
            hi = _mm_add_ps(hi, _mm_mul_ps(s, _mm_load_ps(kBasis.v[l] + 4)));
        }
        r[k][0] = lo;
        r[k][1] = hi;
    }
    // Columns: out[i] = sum over k of basis[k][i] * r[k].
    for (int i = 0; i < 8; ++i) {
        __m128 lo = _mm_setzero_ps(), hi = _mm_setzero_ps();
        for (int k = 0; k < 8; ++k) {
            const __m128 s = _mm_set1_ps(kBasis.v[k][i]);
            lo = _mm_add_ps(lo, _mm_mul_ps(s, r[k][0]));
            hi = _mm_add_ps(hi, _mm_mul_ps(s, r[k][1]));
        }
        _mm_store_si128(rows + i, _mm_packs_epi32(_mm_cvtps_epi32(lo), _mm_cvtps_epi32(hi)));
    }
}

void IdctCopyIpp(int16_t* block, uint8_t* dest, int32_t stride)
{
    IdctTransformAccurate(block);
    __m128i* rows = reinterpret_cast<__m128i*>(block);
    const __m128i z = _mm_setzero_si128();
    for (int i = 0; i < 8; ++i, dest += stride) {
        const __m128i y = _mm_load_si128(rows + i);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dest), _mm_packus_epi16(y, y));
        _mm_store_si128(rows + i, z);
    }
}
