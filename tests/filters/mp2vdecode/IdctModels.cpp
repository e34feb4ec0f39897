/*
 * Computes in plain C++ what the inverse-DCT kernels should produce, so that tests can compare
 * results. The two integer models run a 32-bit row pass into a temporary block and then a column
 * pass in saturating 16-bit steps; they share the row code and differ in rounding, shifts and the
 * order of the column steps. The double-precision transforms share one cosine table and serve as
 * the accuracy reference. The remaining functions clamp results into a picture and place
 * natural-order coefficients in a family's layout.
 */
#include "IdctModels.h"

#include <math.h>

namespace {

int16_t Sat16(int32_t v)
{
    return (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}
// The sum is formed in 32 bits and then clamped, so 30000 + 10000 gives 32767 rather than a
// wrapped value. Such sums are not associative: 32767 + 1 - 1 gives 32766, so the column steps
// below must keep their order.
int16_t Adds(int16_t a, int16_t b)
{
    return Sat16((int32_t)a + b);
}
int16_t Subs(int16_t a, int16_t b)
{
    return Sat16((int32_t)a - b);
}
// The high half of the signed 32-bit product.
int16_t M(int16_t x, int16_t k)
{
    // The shift rounds towards minus infinity, so a product of -1 gives -1 and not 0.
    return (int16_t)(((int32_t)x * k) >> 16);
}
int16_t Sar(int16_t v, int s)
{
    return (int16_t)(v >> s);
}

struct Coefficients {
    int32_t c1, c2, c3, c4, c5, c6, c7;
};
const Coefficients kTables[4] = {
    {22725, 21407, 19266, 16384, 12873, 8867, 4520},
    {31521, 29692, 26722, 22725, 17855, 12299, 6270},
    {29692, 27969, 25172, 21407, 16819, 11585, 5906},
    {26722, 25172, 22654, 19266, 15137, 10426, 5315},
};
// Rows 0 and 4 share a table, as do 1 and 7, 2 and 6, and 3 and 5.
const int kTableOfRow[8] = {0, 1, 2, 3, 0, 3, 2, 1};

// The row transform in 32-bit registers (sums wrap), then rounding, shift
// and saturation.
void Row(const int16_t* x, const Coefficients& k, int32_t rounding, int shift, int16_t* y)
{
    // Unsigned sums wrap with a defined result, where signed overflow would be undefined. A single
    // product still fits in 32 signed bits, since the largest factor is 31521.
    typedef uint32_t U;
    auto mul = [](int32_t c, int16_t v) { return (U)(c * (int32_t)v); };
    const U a0 = mul(k.c4, x[0]) + mul(k.c2, x[2]) + mul(k.c4, x[4]) + mul(k.c6, x[6]);
    const U a1 = mul(k.c4, x[0]) + mul(k.c6, x[2]) - mul(k.c4, x[4]) - mul(k.c2, x[6]);
    const U a2 = mul(k.c4, x[0]) - mul(k.c6, x[2]) - mul(k.c4, x[4]) + mul(k.c2, x[6]);
    const U a3 = mul(k.c4, x[0]) - mul(k.c2, x[2]) + mul(k.c4, x[4]) - mul(k.c6, x[6]);
    const U b0 = mul(k.c1, x[1]) + mul(k.c3, x[3]) + mul(k.c5, x[5]) + mul(k.c7, x[7]);
    const U b1 = mul(k.c3, x[1]) - mul(k.c7, x[3]) - mul(k.c1, x[5]) - mul(k.c5, x[7]);
    const U b2 = mul(k.c5, x[1]) - mul(k.c1, x[3]) + mul(k.c7, x[5]) + mul(k.c3, x[7]);
    const U b3 = mul(k.c7, x[1]) - mul(k.c5, x[3]) + mul(k.c3, x[5]) - mul(k.c1, x[7]);
    // The even inputs form a0 to a3 and the odd ones b0 to b3; output i and output 7 - i are the
    // sum and the difference of the same pair.
    const U sums[8] = {a0 + b0, a1 + b1, a2 + b2, a3 + b3, a3 - b3, a2 - b2, a1 - b1, a0 - b0};
    // The cast back to signed must come before the shift, so that negative sums keep their sign;
    // saturation follows last.
    for (int i = 0; i < 8; ++i)
        y[i] = Sat16((int32_t)(sums[i] + (U)rounding) >> shift);
}

}  // namespace

// All of f is read into t before out is written, so both may be the same array.
void ModelTransformMmx(const int16_t f[64], int16_t out[64])
{
    // Row 0 carries the rounding for the column pass: 65536 >> 11 = 32, half of the 64 that the
    // final shift by 6 divides by. A lone DC of 8 gives (131072 + 65536) >> 11 = 96, and 96 >> 6 =
    // 1.
    static const int32_t kRounding[8] = {65536, 3597, 2260, 1203, 1024, 120, 512, 512};
    int16_t t[64];
    for (int r = 0; r < 8; ++r)
        Row(f + 8 * r, kTables[kTableOfRow[r]], kRounding[r], 11, t + 8 * r);
    // M treats its factor as k / 65536 and k must fit in 16 signed bits. A factor of 43790 does
    // not fit, so T3m is 43790 - 65536 and x is added back after the multiplication.
    const int16_t T1 = 13036, T2 = 27146, T3m = -21746, C4 = 23170;
    for (int j = 0; j < 8; ++j) {
        int16_t x[8];
        for (int i = 0; i < 8; ++i)
            x[i] = t[8 * i + j];
        const int16_t s17 = Adds(x[1], M(x[7], T1)), d17 = Subs(M(x[1], T1), x[7]);
        const int16_t t3 = Adds(M(x[3], T3m), x[3]), t5 = Adds(M(x[5], T3m), x[5]);
        const int16_t s35 = Adds(t5, x[3]), d35 = Subs(t3, x[5]);
        const int16_t s26 = Adds(M(x[6], T2), x[2]), d26 = Subs(M(x[2], T2), x[6]);
        const int16_t b0 = Adds(s17, s35), b3 = Subs(d17, d35);
        const int16_t s12 = Subs(s17, s35), d12 = Adds(d17, d35);
        // C4 is half the wanted factor, and doubling restores it after the low bits are gone, so
        // b1 and b2 are even: an input of 3 gives 1, then 2.
        int16_t b1 = M(Adds(s12, d12), C4);
        b1 = Adds(b1, b1);
        int16_t b2 = M(Subs(s12, d12), C4);
        b2 = Adds(b2, b2);
        const int16_t s04 = Adds(x[0], x[4]), d04 = Subs(x[0], x[4]);
        const int16_t a0 = Adds(s04, s26), a3 = Subs(s04, s26);
        const int16_t a1 = Adds(d04, d26), a2 = Subs(d04, d26);
        const int16_t y[8] = {Sar(Adds(a0, b0), 6), Sar(Adds(a1, b1), 6), Sar(Adds(a2, b2), 6), Sar(Adds(a3, b3), 6),
                              Sar(Subs(a3, b3), 6), Sar(Subs(a2, b2), 6), Sar(Subs(a1, b1), 6), Sar(Subs(a0, b0), 6)};
        for (int i = 0; i < 8; ++i)
            out[8 * i + j] = y[i];
    }
}

// Rounds each row to nearest, 2048 being half of 1 << 12, and puts the rounding of the columns
// into the column pass itself.
void ModelTransformSse2(const int16_t f[64], int16_t out[64])
{
    int16_t t[64];
    for (int r = 0; r < 8; ++r)
        Row(f + 8 * r, kTables[kTableOfRow[r]], 2048, 12, t + 8 * r);
    const int16_t T1 = 13036, T2 = 27146, T3m = -21746, C4m = -19195;
    for (int j = 0; j < 8; ++j) {
        int16_t x[8];
        for (int i = 0; i < 8; ++i)
            x[i] = t[8 * i + j];
        const int16_t t5 = Adds(M(x[5], T3m), x[5]), t3 = Adds(M(x[3], T3m), x[3]);
        // e35 has the opposite sign to d35 in the MMX model, so the sum and the difference with
        // d17 swap places below.
        const int16_t s35 = Adds(t5, x[3]), e35 = Subs(x[5], t3);
        const int16_t d17 = Subs(M(x[1], T1), x[7]), s17 = Adds(M(x[7], T1), x[1]);
        const int16_t s26 = Adds(M(x[6], T2), x[2]), d26 = Subs(M(x[2], T2), x[6]);
        const int16_t b0 = Adds(Adds(s35, s17), 1);
        const int16_t s12 = Subs(s17, s35), d12 = Adds(Subs(d17, e35), 1), b3 = Adds(d17, e35);
        const int16_t g = Adds(s12, d12), h = Subs(s12, d12);
        // C4m is the wanted factor minus 65536, so adding g back completes the product; the lowest
        // bit is then forced to 1.
        const int16_t b1 = (int16_t)(Adds(g, M(g, C4m)) | 1), b2 = (int16_t)(Adds(M(h, C4m), h) | 1);
        const int16_t s04 = Adds(x[4], x[0]), d04 = Subs(x[0], x[4]);
        // These offsets and the 1 in b0 round the final shift by 5. A lone DC of 8 leaves 32 in
        // the column: (32 + 16 + 1) >> 5 = 1 in row 0 and (32 + 16 - 1) >> 5 = 1 in row 7.
        const int16_t a0 = Adds(Adds(s04, s26), 16), a3 = Adds(Subs(s04, s26), 15);
        const int16_t a1 = Adds(Adds(d04, d26), 16), a2 = Adds(Subs(d04, d26), 15);
        const int16_t y[8] = {Sar(Adds(b0, a0), 5), Sar(Adds(a1, b1), 5), Sar(Adds(a2, b2), 5), Sar(Adds(b3, a3), 5),
                              Sar(Subs(a3, b3), 5), Sar(Subs(a2, b2), 5), Sar(Subs(a1, b1), 5), Sar(Subs(a0, b0), 5)};
        for (int i = 0; i < 8; ++i)
            out[8 * i + j] = y[i];
    }
}

namespace {

// The scaling makes the basis orthonormal, so the same table serves both directions.
struct BasisTable {
    double v[8][8];
    BasisTable()
    {
        const double pi = 3.14159265358979323846;
        for (int k = 0; k < 8; ++k)
            for (int n = 0; n < 8; ++n)
                v[k][n] = (k == 0 ? sqrt(0.5) : 1.0) / 2.0 * cos((2 * n + 1) * k * pi / 16.0);
    }
};

double Basis(int k, int n)
{
    // Built on the first call and shared by all later ones.
    static const BasisTable table;
    return table.v[k][n];
}

}  // namespace

void ReferenceIdct(const int16_t f[64], double out[64])
{
    double t[64];
    // Rows first, then columns: the transform is separable, so two passes of eight products per
    // value replace one of 64.
    for (int r = 0; r < 8; ++r)
        for (int n = 0; n < 8; ++n) {
            double s = 0;
            for (int c = 0; c < 8; ++c)
                s += f[8 * r + c] * Basis(c, n);
            t[8 * r + n] = s;
        }
    for (int m = 0; m < 8; ++m)
        for (int n = 0; n < 8; ++n) {
            double s = 0;
            for (int r = 0; r < 8; ++r)
                s += t[8 * r + n] * Basis(r, m);
            out[8 * m + n] = s;
        }
}

// A flat block of value v gives a DC of 8v, so samples of -256 reach -2048.
void ReferenceFdct(const int x[64], double out[64])
{
    double t[64];
    for (int m = 0; m < 8; ++m)
        for (int c = 0; c < 8; ++c) {
            double s = 0;
            for (int n = 0; n < 8; ++n)
                s += x[8 * m + n] * Basis(c, n);
            t[8 * m + c] = s;
        }
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            double s = 0;
            for (int m = 0; m < 8; ++m)
                s += t[8 * m + c] * Basis(r, m);
            out[8 * r + c] = s;
        }
}

namespace {

uint8_t Clamp255(int v)
{
    return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

void ModelAdd(const int16_t y[64], uint8_t* dest, int32_t stride)
{
    for (int i = 0; i < 8; ++i, dest += stride)
        for (int j = 0; j < 8; ++j)
            dest[j] = Clamp255(dest[j] + y[8 * i + j]);
}

void ModelCopy(const int16_t y[64], uint8_t* dest, int32_t stride)
{
    for (int i = 0; i < 8; ++i, dest += stride)
        for (int j = 0; j < 8; ++j)
            dest[j] = Clamp255(y[8 * i + j]);
}

// Writes all 64 positions, so nothing of an earlier block remains. The arrays must not overlap, or
// a permuted write could destroy a coefficient not yet read.
void ToLayout(IdctLayout layout, const int16_t natural[64], int16_t* block)
{
    for (int n = 0; n < 64; ++n)
        block[IdctPosition(layout, n)] = natural[n];
}
