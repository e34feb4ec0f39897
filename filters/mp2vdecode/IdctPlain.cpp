// The plain inverse DCT: a separable integer transform in 32-bit arithmetic,
// rows then columns, reading the permuted layout 8p(r) + p(c) so that each
// row holds its even frequencies first.
#include "IdctKernels.h"

#include <string.h>

#include "ScanTables.h"

namespace {

// The arithmetic is that of 32-bit registers: sums and products wrap, shifts
// are arithmetic. Unsigned types give the wrap without undefined behaviour.
typedef uint32_t Word;

inline Word Sar(Word v, int s)
{
    return (Word)((int32_t)v >> s);
}
inline int16_t Low16(Word v)
{
    return (int16_t)(uint16_t)v;
}
inline Word W(int16_t v)
{
    return (Word)(int32_t)v;
}

inline uint8_t Clamp255(int v)
{
    return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The butterflies shared by rows and columns; x1..x7 are the true
// frequencies, d the scaled DC with its rounding.
struct Butterflies {
    Word a0, a1, a2, a3, b0, b3, odd0, odd1;  // odd0 = e0 - e2, odd1 = e1 - e3
};

Butterflies Butterfly(Word d, Word x1, Word x2, Word x3, Word x4, Word x5, Word x6, Word x7)
{
    Butterflies r;
    const Word t0 = d + x4 * 2048, t1 = d - x4 * 2048;
    Word k = 1108 * (x2 + x6);
    const Word t2 = k + 1568 * x2, t3 = k - 3784 * x6;
    r.a0 = t0 + t2;
    r.a1 = t1 + t3;
    r.a2 = t1 - t3;
    r.a3 = t0 - t2;
    k = 565 * (x1 + x7);
    const Word e0 = k + 2276 * x1, e1 = k - 3406 * x7;
    k = 2408 * (x3 + x5);
    const Word e2 = k - 799 * x5, e3 = k - 4017 * x3;
    r.b0 = e0 + e2;
    r.b3 = e1 + e3;
    r.odd0 = e0 - e2;
    r.odd1 = e1 - e3;
    return r;
}

// y0..y7 of the butterflies, shifted and cut to 16 bits, to out[0],
// out[step], ... out[7 step].
void Outputs(const Butterflies& f, Word b1, Word b2, int shift, int16_t* out, int step)
{
    const Word y[8] = {f.a0 + f.b0, f.a1 + b1, f.a2 + b2, f.a3 + f.b3, f.a3 - f.b3, f.a2 - b2, f.a1 - b1, f.a0 - f.b0};
    for (int i = 0; i < 8; ++i)
        out[i * step] = Low16(Sar(y[i], shift));
}

// One row in place: frequencies x0..x7 at positions 0 4 1 5 2 6 3 7,
// results in natural order. The odd rotation multiplies, then shifts.
void Row(int16_t* r)
{
    const Word x0 = W(r[0]), x1 = W(r[4]), x2 = W(r[1]), x3 = W(r[5]);
    const Word x4 = W(r[2]), x5 = W(r[6]), x6 = W(r[3]), x7 = W(r[7]);
    if (!(x1 | x2 | x3 | x4 | x5 | x6 | x7)) {
        const int16_t v = Low16(x0 * 8);
        for (int i = 0; i < 8; ++i)
            r[i] = v;
        return;
    }
    const Butterflies f = Butterfly(x0 * 2048 + 128, x1, x2, x3, x4, x5, x6, x7);
    const Word b1 = Sar((f.odd0 + f.odd1) * 181, 8);
    const Word b2 = Sar((f.odd0 - f.odd1) * 181, 8);
    Outputs(f, b1, b2, 8, r, 1);
}

// Column j in place: frequencies from rows 0 4 1 5 2 6 3 7, results in rows
// 0..7. The odd rotation shifts, then multiplies.
void Column(int16_t* b, int j)
{
    const Word x0 = W(b[j]), x1 = W(b[32 + j]), x2 = W(b[8 + j]), x3 = W(b[40 + j]);
    const Word x4 = W(b[16 + j]), x5 = W(b[48 + j]), x6 = W(b[24 + j]), x7 = W(b[56 + j]);
    const Butterflies f = Butterfly(x0 * 2048 + 65536, x1, x2, x3, x4, x5, x6, x7);
    const Word f0 = Sar(f.odd0, 8), f1 = Sar(f.odd1, 8);
    Outputs(f, (f0 + f1) * 181, (f0 - f1) * 181, 17, b + j, 8);
}

}  // namespace

void IdctTransformPlain(int16_t* block)
{
    for (int i = 0; i < 8; ++i)
        Row(block + 8 * i);
    for (int j = 0; j < 8; ++j)
        Column(block, j);
}

// Clamping is done arithmetically; no table is needed.
void IdctInitPlain()
{
    IdctPermuteScan(ZigzagScan, IdctLayoutPlain);
    IdctPermuteScan(AlternateScan, IdctLayoutPlain);
}

void IdctCopyPlain(int16_t* block, uint8_t* dest, int32_t stride)
{
    IdctTransformPlain(block);
    for (int i = 0; i < 8; ++i, dest += stride)
        for (int j = 0; j < 8; ++j)
            dest[j] = Clamp255(block[8 * i + j]);
    memset(block, 0, 64 * sizeof *block);
}

void IdctAddPlain(int32_t last, int16_t* block, uint8_t* dest, int32_t stride)
{
    if (last == IdctLastDcOnly && (block[0] & 7) != 4) {
        const int dc = (block[0] + 4) >> 3;
        for (int i = 0; i < 8; ++i, dest += stride)
            for (int j = 0; j < 8; ++j)
                dest[j] = Clamp255(dest[j] + dc);
        block[0] = 0;
        block[63] = 0;
        return;
    }
    IdctTransformPlain(block);
    for (int i = 0; i < 8; ++i, dest += stride)
        for (int j = 0; j < 8; ++j)
            dest[j] = Clamp255(dest[j] + block[8 * i + j]);
    memset(block, 0, 64 * sizeof *block);
}
