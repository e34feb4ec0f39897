// The settings of the multiple-file source's pin, stored as they are in the
// filter's persistent stream (276 bytes, little-endian).
#pragma once

#include <cstdint>

struct DvdSourceSettings {
    static constexpr int kAudioFileSize = 252;

    std::int32_t readMode;   // 0 list of files, 1 DVD title with extraction, else DVD title
    std::int32_t titleSet;   // 1-based
    std::int32_t vobChoice;  // non-zero: the title VOBs, 0: the menu VOB
    std::int32_t pgc;        // 0-based
    std::int32_t reserved;
    std::int32_t audioStream;  // used when no audio entry is given
    char audioFile[kAudioFileSize];

    void Reset();
};
static_assert(sizeof(DvdSourceSettings) == 276, "the persistent block is 276 bytes");
