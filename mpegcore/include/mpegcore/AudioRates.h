// The rate tables of MPEG audio (ISO/IEC 11172-3, 13818-3) and AC-3.
#pragma once

#include <cstdint>

namespace mpegcore {

// MPEG audio bit rates in kbit/s by [column][bit-rate index]; index 0
// (free format) and 15 (forbidden) give 0.
inline constexpr short kMpegAudioBitRates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // MPEG-1 Layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // MPEG-1 Layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // MPEG-1 Layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},     // MPEG-2/2.5 Layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // MPEG-2/2.5 Layers II, III
};

// The column of kMpegAudioBitRates for a layer (1 to 3).
constexpr int mpegAudioBitRateColumn(bool mpeg1, int layer)
{
    return mpeg1 ? layer - 1 : layer == 1 ? 3 : 4;
}

enum MpegAudioVersion { kMpeg1Audio = 0, kMpeg2Audio = 1, kMpeg25Audio = 2 };

// Sampling rates in Hz by [version][sampling index 0 to 2].
inline constexpr int kMpegAudioSampleRates[3][3] = {
    {44100, 48000, 32000},
    {22050, 24000, 16000},
    {11025, 12000, 8000},
};

// AC-3 bit rates in kbit/s by frmsizecod / 2 (frmsizecod below 38).
inline constexpr short kAc3BitRates[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                           192, 224, 256, 320, 384, 448, 512, 576, 640};
// AC-3 sampling rates in Hz by fscod 0 to 2.
inline constexpr int kAc3SampleRates[3] = {48000, 44100, 32000};

// 16-bit words of an AC-3 frame by fscod (0 to 2) and frmsizecod (below
// 38); at 44.1 kHz an odd frmsizecod adds the padding word.
constexpr int ac3FrameWords(unsigned fscod, unsigned frmsizecod)
{
    const int kbps = kAc3BitRates[frmsizecod >> 1];
    switch (fscod) {
    case 0:
        return kbps * 2;
    case 1:
        return kbps * 1536000 / (44100 * 16) + int(frmsizecod & 1);
    default:
        return kbps * 3;
    }
}

}  // namespace mpegcore
