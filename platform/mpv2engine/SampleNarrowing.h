// The engine's pictures come in 16-bit samples; the codec takes 8 bits.
#pragma once

#include <stdint.h>

namespace mpv2 {

// n samples to bytes, values above 255 held at 255.
void NarrowSamples(const uint16_t* src, uint8_t* dst, int n);
// The same without vector instructions (the reference of the fast path).
void NarrowSamplesPlain(const uint16_t* src, uint8_t* dst, int n);

}  // namespace mpv2
