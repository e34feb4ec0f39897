// Inverse DCT kernels: each family turns a block of 64 dequantised
// coefficients into samples, either written into the picture (copy, intra
// blocks) or added to the prediction already there (add, non-intra blocks),
// and leaves the block cleared for the next one.
//
// The block is 16-byte aligned and holds the coefficients in the layout of
// its family (IdctLayout); the destination is 8 rows of 8 bytes, row i at
// dest + i * stride, with no alignment required. The MMX and MMXEXT kernels
// leave the MMX state in use: call ClearMmxState() before floating point.
#pragma once

#include <stdint.h>

typedef void (*IdctInitFn)();
typedef void (*IdctCopyFn)(int16_t* block, uint8_t* dest, int32_t stride);
typedef void (*IdctAddFn)(int32_t last, int16_t* block, uint8_t* dest, int32_t stride);

// The value of `last` that marks a block whose only coded coefficient is the
// DC one; the plain and MMX add kernels then add a constant.
const int32_t IdctLastDcOnly = 129;

// Where each family expects frequency (r, c), vertical r, horizontal c.
enum IdctLayout {
    IdctLayoutNatural,  // 8r + c: SSE2 and the accurate transform
    IdctLayoutMmx,      // 8r + p(c): MMX and MMXEXT
    IdctLayoutPlain,    // 8p(r) + p(c): plain
};
// p(k) puts the even frequencies of a row first: 0 4 1 5 2 6 3 7.
int IdctPosition(IdctLayout layout, int naturalIndex);
// Rewrites each entry of a scan table to the family's position.
void IdctPermuteScan(uint8_t table[64], IdctLayout layout);

// Plain: portable 32-bit integer arithmetic.
void IdctInitPlain();
void IdctCopyPlain(int16_t* block, uint8_t* dest, int32_t stride);
void IdctAddPlain(int32_t last, int16_t* block, uint8_t* dest, int32_t stride);

// MMX, and MMXEXT with the same results (IdctInitMmx serves both).
void IdctInitMmx();
void IdctCopyMmx(int16_t* block, uint8_t* dest, int32_t stride);
void IdctAddMmx(int32_t last, int16_t* block, uint8_t* dest, int32_t stride);
void IdctCopyMmxExt(int16_t* block, uint8_t* dest, int32_t stride);
void IdctAddMmxExt(int32_t last, int16_t* block, uint8_t* dest, int32_t stride);

// SSE2: natural order. A block whose only coefficient is the DC one takes
// a shortcut with the full transform's bytes (the add kernel looks for one
// only when `last` is IdctLastDcOnly).
void IdctInitSse2();
void IdctCopySse2(int16_t* block, uint8_t* dest, int32_t stride);
void IdctAddSse2(int32_t last, int16_t* block, uint8_t* dest, int32_t stride);

// The accurate copy kernel (natural order, SSE2 instructions), an
// alternative for intra blocks beside the SSE2 family.
void IdctCopyIpp(int16_t* block, uint8_t* dest, int32_t stride);

// The transforms alone, in place: the family's layout in, 64 signed 16-bit
// results in natural order out, before any clamping. For accuracy checks.
void IdctTransformPlain(int16_t* block);
void IdctTransformMmx(int16_t* block);
void IdctTransformMmxExt(int16_t* block);
void IdctTransformSse2(int16_t* block);
void IdctTransformAccurate(int16_t* block);
