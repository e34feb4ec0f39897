#include "BitrateRules.h"

#include <stdlib.h>

namespace audengine {

namespace {

const int kMpeg1[] = {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
const int kMpeg2[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

// Layer II of MPEG-1 leaves out rates too low for two channels and too high
// for one.
bool Allowed(bool mpeg1, int channels, int kbps)
{
    if (!mpeg1)
        return true;
    if (channels == 1)
        return kbps <= 192;
    return kbps >= 64 && kbps != 80;
}

}  // namespace

bool IsMpegAudioRate(int r)
{
    return r == 48000 || r == 44100 || r == 32000 || r == 24000 || r == 22050 || r == 16000;
}

int NearestAllowedBitrate(int sampleRate, int channels, int kbps)
{
    const bool mpeg1 = sampleRate >= 32000;
    const int* table = mpeg1 ? kMpeg1 : kMpeg2;
    int best = 0;
    for (int i = 0; i < 14; ++i) {
        const int r = table[i];
        if (!Allowed(mpeg1, channels, r))
            continue;
        if (best == 0 || abs(r - kbps) < abs(best - kbps))
            best = r;
    }
    return best;
}

}  // namespace audengine
