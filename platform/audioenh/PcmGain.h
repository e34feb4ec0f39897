// A gain on 16-bit PCM samples: scaled, rounded and clipped to full scale.
#pragma once

#include <cstddef>
#include <cstdint>

// The amplitude factor of a gain in dB.
double GainFactor(double gainDb);

void ApplyPcmGain(int16_t* samples, size_t count, double factor);
