// A push source script of 16-bit PCM: a sine per channel (440 Hz plus
// 220 Hz per channel), cut into samples of the given number of frames,
// each timed by the frames before it.
#pragma once

#include "PushSource.h"

namespace kit {

PushSourceConfig PcmSourceConfig(int rate, int channels, double seconds, int framesPerSample);

}  // namespace kit
