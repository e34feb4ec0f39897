// Which Layer II bit rates a sample rate and channel count allow.
#pragma once

namespace audengine {

// True for 48000, 44100, 32000 (MPEG-1) and 24000, 22050, 16000 (MPEG-2).
bool IsMpegAudioRate(int sampleRate);
// The allowed rate nearest to kbps (the lower one of two equally near):
// MPEG-1 mono stops at 192, MPEG-1 stereo starts at 64 and leaves out 80;
// MPEG-2 allows 8 to 160 in every mode.
int NearestAllowedBitrate(int sampleRate, int channels, int kbps);

}  // namespace audengine
