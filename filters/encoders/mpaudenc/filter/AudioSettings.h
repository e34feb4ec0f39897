// The audio encoder's defaults from the settings key, and the key of a host
// program that keeps its own.
#pragma once

#include <mpaudenc.h>

// Layer II at 224 kbit/s, stereo, the output rate undecided, the quality
// from "AudioQuality"; *forcedRate from "ForceSampleRate".
void AudioSettings(MpaEncoderSettings* settings, int* forcedRate);

// The settings key of a host executable (its file name, any case,
// decides), or null for the default key. The table ships empty.
const char* AudioSettingsKeyForHost(const char* exePath);
