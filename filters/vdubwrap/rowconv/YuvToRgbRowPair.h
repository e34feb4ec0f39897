// YUV 4:2:0 to RGB row-pair converters: each call turns two luma rows that
// share one chroma row into two RGB rows (destination row one from luma row
// one, row two from luma row two; pixel pair k takes U[k] and V[k]).
//
// Colour: BT.601, studio range, in 13-bit fixed point from integer tables,
// every result clipped to 0..255:
//   R = (9535 (Y-16) + 13074 (V-128) + 4096) >> 13
//   G = (9535 (Y-16) -  3203 (U-128) - 6660 (V-128) + 4096) >> 13
//   B = (9535 (Y-16) + 16531 (U-128) + 4096) >> 13
// Pixels: 32 bits B, G, R, 0; 24 bits B, G, R; RGB565 and RGB555 keep the
// top bits of each channel.
#pragma once

#include <stdint.h>

typedef void (*YuvToRgbRowPair)(uint8_t* dst1, uint8_t* dst2, const uint8_t* y1, const uint8_t* y2, const uint8_t* u,
                                const uint8_t* v, int pairs);

namespace rowconv {

void I420ToRgb32RowPair(uint8_t* dst1, uint8_t* dst2, const uint8_t* y1, const uint8_t* y2, const uint8_t* u,
                        const uint8_t* v, int pairs);
void I420ToRgb24RowPair(uint8_t* dst1, uint8_t* dst2, const uint8_t* y1, const uint8_t* y2, const uint8_t* u,
                        const uint8_t* v, int pairs);
void I420ToRgb565RowPair(uint8_t* dst1, uint8_t* dst2, const uint8_t* y1, const uint8_t* y2, const uint8_t* u,
                         const uint8_t* v, int pairs);
void I420ToRgb555RowPair(uint8_t* dst1, uint8_t* dst2, const uint8_t* y1, const uint8_t* y2, const uint8_t* u,
                         const uint8_t* v, int pairs);

// MMX and SSE forms (the SSE ones with non-temporal 32-bit stores): the
// same bytes as the plain forms. The caller picks them only for pair counts
// that are multiples of 4 on processors that have the instructions, and
// ends with EndMmxRows (with the fence after the SSE forms).
void I420ToRgb32RowPairMmx(uint8_t* dst1, uint8_t* dst2, const uint8_t* y1, const uint8_t* y2, const uint8_t* u,
                           const uint8_t* v, int pairs);
void I420ToRgb24RowPairMmx(uint8_t* dst1, uint8_t* dst2, const uint8_t* y1, const uint8_t* y2, const uint8_t* u,
                           const uint8_t* v, int pairs);
void I420ToRgb32RowPairSse(uint8_t* dst1, uint8_t* dst2, const uint8_t* y1, const uint8_t* y2, const uint8_t* u,
                           const uint8_t* v, int pairs);
void I420ToRgb24RowPairSse(uint8_t* dst1, uint8_t* dst2, const uint8_t* y1, const uint8_t* y2, const uint8_t* u,
                           const uint8_t* v, int pairs);
// Clears the MMX state, after a store fence when fence is set.
void EndMmxRows(bool fence);

// One pixel by the equations above: out[0] B, out[1] G, out[2] R.
void YuvToBgr(int y, int u, int v, uint8_t out[3]);

}  // namespace rowconv
