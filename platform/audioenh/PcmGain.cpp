/*
 * One factor serves a whole buffer: GainFactor works it out, and ApplyPcmGain multiplies the
 * samples by it in place.
 */
#include "PcmGain.h"

#include <cmath>

double GainFactor(double gainDb)
{
    // 20 dB gives 10, -20 dB gives 0.1.
    return std::pow(10.0, gainDb / 20.0);
}

void ApplyPcmGain(int16_t* samples, size_t count, double factor)
{
    for (size_t i = 0; i < count; i++) {
        // At a factor of 10 the sample 4000 becomes 40000 and is stored as 32767.
        const double v = std::lround(samples[i] * factor);
        samples[i] = static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
    }
}
