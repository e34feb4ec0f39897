// The inputs of one DVD multiplex and its output file.
#pragma once

#include "DvdTypes.h"

#include <string>
#include <vector>

namespace qorv {

// Input types of a multiplex.
enum MuxInputType : int {
    MUX_VIDEO = 1,       // MPEG-2 video elementary stream
    MUX_MPEG_AUDIO = 2,  // MPEG audio frames
    MUX_LPCM = 3,        // 16-bit 48 kHz stereo samples
    MUX_AC3 = 4,         // AC-3 frames
    MUX_SUBPICTURE = 5,  // DVD sub-picture units
    MUX_PROGRAM = 6      // an MPEG-2 program stream passed on whole
};

struct MuxInput {
    int type = 0;
    std::string file;
    // When both are set the block is read instead of the file; the block
    // must outlive the multiplex.
    const u8* data = nullptr;
    int size = 0;
    // 90 kHz: the presentation time of the stream's first unit.
    int startPts = 0;
    // The ".timing" side file; only sub-picture streams read one.
    std::string timingFile;
    // Handed to video streams (their disablesetdts option).
    int extra = 0;

    MuxInput() = default;
    MuxInput(int type, std::string file, int startPts, int extra = 0, std::string timingFile = std::string())
        : type(type), file(std::move(file)), startPts(startPts), timingFile(std::move(timingFile)), extra(extra)
    {}
};

struct MuxConfig {
    std::vector<MuxInput> inputs;
    std::string output;
};

}  // namespace qorv
