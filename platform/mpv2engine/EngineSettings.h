// What one encoding run codes, resolved from the parameter block, its
// sequence records and the preset table. Pure: no codec is touched here.
// Effort follows the block as mpv2engine.h describes at its speed field.
#pragma once

#include <stdint.h>

#include "mpv2engine.h"

namespace mpv2 {

enum EncodeError {
    kEncodeOk = 0,
    kBadParameters = 2,  // size, rate, GOP, bit rate or chroma format unusable
    kCodecRefused = 3,   // the codec would not open with these settings
    kOutOfMemory = 4,
};

struct EngineSettings {
    bool mpeg1 = false;
    int width = 0, height = 0;
    unsigned frameRateCode = 3;
    int rateNum = 25, rateDen = 1;  // pictures per second as a fraction
    int gop = 12;                   // pictures from one I picture to the next
    int bFrames = 2;                // B pictures between anchors
    int64_t bitRate = 0;            // target
    int64_t maxRate = 0;            // peak, written into the sequence header
    int64_t minRate = 0;            // equal to maxRate for constant bit rate
    int bufferBits = 0;             // VBV buffer size
    int startBits = 0;              // buffer level at which the first picture is decoded
    bool recodeToFit = false;       // pictures too large at the coarsest quantiser are re-coded smaller
    bool interlaced = false, topFieldFirst = true;
    bool chroma422 = false;
    bool sizeLimited = false;
    int quantiser = 0;  // fixed quantiser of size-limited coding
    int aspectCode = 2;
    bool scanOffset = false;     // SVCD scan-offset user data
    bool pulldownFlags = false;  // repeat_first_field may be set per picture
    // Effort.
    int meRange = 0, diaSize = 2, subpelQuality = 8, mbDecision = 2;
    int picturesToEncode = -1;
};

// The display aspect ratio of an aspect_ratio_information code as a
// fraction; false for codes the engine does not know.
bool AspectRatio(int code, int* num, int* den);

// Fills the settings for the block; kEncodeOk or kBadParameters.
int ResolveSettings(const m2vEncParams& block, const mpv2SequenceHeader& header, const mpv2SequenceExtension& extension,
                    EngineSettings* out);

}  // namespace mpv2
