// The SSE2 rows of Deinterlace.cpp: whole 16-byte blocks of 16-byte aligned
// rows. Built for SSE2 alone; called only when the processor has it.
#pragma once

#include <stdint.h>

// d = (a + 2b + c + 2) >> 2 per byte.
void BlendRowSse2(uint8_t* d, const uint8_t* a, const uint8_t* b, const uint8_t* c, int32_t blocks);
// d = (a + c + 1) >> 1 per byte.
void AverageRowSse2(uint8_t* d, const uint8_t* a, const uint8_t* c, int32_t blocks);
