// MMX rows of the blend, the line average and the 16-bit widening, 8 bytes
// (the widening 16 samples) at a time. Built for MMX alone; called only
// when the processor has it, and each leaves the MMX state cleared.
#pragma once

#include <stdint.h>

// d = (a + 2b + c + 2) >> 2 per byte, as the plain row.
void BlendRowMmx(uint8_t* d, const uint8_t* a, const uint8_t* b, const uint8_t* c, int32_t blocks);
// d = (a + c) >> 1 per byte: the MMX average rounds down, where the plain
// and SSE2 ones round up.
void AverageRowMmx(uint8_t* d, const uint8_t* a, const uint8_t* c, int32_t blocks);
// The first 16 * blocks samples, each zero-extended to 16 bits.
void ExpandBlocksTo16BitMmx(uint16_t* d, const uint8_t* s, int32_t blocks);
