// Scalar models of the inverse-DCT families, written from their arithmetic
// as the kernels define it, and a double-precision reference transform.
// Inputs are coefficients in natural order (frequency (r, c) at 8r + c);
// outputs are the 64 signed 16-bit results in natural order.
#pragma once

#include <stdint.h>

#include "IdctKernels.h"

void ModelTransformMmx(const int16_t coefficients[64], int16_t out[64]);
void ModelTransformSse2(const int16_t coefficients[64], int16_t out[64]);

// The exact inverse DCT of integer coefficients.
void ReferenceIdct(const int16_t coefficients[64], double out[64]);
// The exact forward DCT of samples.
void ReferenceFdct(const int samples[64], double out[64]);

// clamp(dest + y, 0, 255) and clamp(y, 0, 255) over an 8x8 block.
void ModelAdd(const int16_t y[64], uint8_t* dest, int32_t stride);
void ModelCopy(const int16_t y[64], uint8_t* dest, int32_t stride);

// Puts natural-order coefficients where a family reads them.
void ToLayout(IdctLayout layout, const int16_t natural[64], int16_t* block);
