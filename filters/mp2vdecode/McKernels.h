// Motion-compensation kernels: copy (put) or average (avg) a block of 16 or
// 8 samples' width from a reference plane into the picture, at whole-sample
// position (o) or half a sample to the right (x), down (y) or both (xy).
//
// A kernel reads width (+1 for x and xy) columns and height (+1 for y and
// xy) rows from ref and writes width columns and height rows from dest;
// row i is at dest + i * stride and ref + i * stride.
//
// Plain, MMX and MMXEXT give the exact predictions of ISO/IEC 13818-2 for
// any height. SSE2 is exact except in the xy case, which it approximates
// (within 1); its o, x and y kernels need a height that is a multiple of 4,
// its xy kernels one that is a multiple of 2, and its 16-wide kernels a
// 16-byte aligned destination in every row. The MMX and MMXEXT kernels leave
// the MMX state in use: call ClearMmxState() before floating point.
#pragma once

#include <stdint.h>

typedef void (*McFn)(uint8_t* dest, const uint8_t* ref, int32_t stride, int32_t height);

// 16 kernels: put then avg, each in the order o16 x16 y16 xy16 o8 x8 y8 xy8.
typedef McFn McTable[16];

enum McIndexParts {
    McHalfX = 1,
    McHalfY = 2,
    McWidth8 = 4,
    McAverage = 8,
};

// The table index of a kernel.
inline int McIndex(bool average, int width, int halfX, int halfY)
{
    return (average ? McAverage : 0) + (width == 8 ? McWidth8 : 0) + halfX + 2 * halfY;
}

// The 16 instances of a kernel template K<Width, HalfX, HalfY, Average>, in
// table order.
#define MVX_MC_TABLE_OF(K)                                                                                             \
    {                                                                                                                  \
        K<16, 0, 0, false>, K<16, 1, 0, false>, K<16, 0, 1, false>, K<16, 1, 1, false>, K<8, 0, 0, false>,             \
            K<8, 1, 0, false>, K<8, 0, 1, false>, K<8, 1, 1, false>, K<16, 0, 0, true>, K<16, 1, 0, true>,             \
            K<16, 0, 1, true>, K<16, 1, 1, true>, K<8, 0, 0, true>, K<8, 1, 0, true>, K<8, 0, 1, true>,                \
            K<8, 1, 1, true>,                                                                                          \
    }

extern const McTable McTablePlain;
extern const McTable McTableMmx;
extern const McTable McTableMmxExt;
extern const McTable McTableSse2;
