// Plane filters of the picture step between the engine and the output:
// the vertical blend, the field interpolation of bob, and plain row blits.
// Every routine writes exactly the bytes of the rows it is given.
#pragma once

#include <stdint.h>

// Each output row a 1-2-1 average of itself and its neighbours; the first
// and last rows the rounded average of two. A destination pitch of 0 means
// the source pitch; planes of fewer than two rows are left alone.
void BlendPlane(uint8_t* dst, const uint8_t* src, int32_t rowBytes, int32_t rows, int32_t dstPitch, int32_t srcPitch);
// Keeps one field (top: rows 0, 2, ...; bottom: rows 1, 3, ...) and
// interpolates the other. With the bottom field kept, row 0 repeats row 1.
void BobPlane(uint8_t* dst, const uint8_t* src, int32_t rowBytes, int32_t rows, int32_t dstPitch, int32_t srcPitch,
              bool keepTop);
// rows rows of width * bits / 8 bytes; only equal depths are supported
// (false otherwise).
bool BlitPlane(int32_t width, int32_t rows, uint8_t* dst, int32_t dstPitch, int32_t dstBits, const uint8_t* src,
               int32_t srcPitch, int32_t srcBits);
// Rows 1, 3, ... of the rows h become the rounded-up averages of the rows
// above and below, over the whole pitch; an even count's last row repeats
// the one before.
void AverageLines(uint8_t* rows, int32_t h, int32_t pitch);
