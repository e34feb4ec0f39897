// The working state of one slice inside SliceDecoder (private to its
// source files).
#pragma once

#include "SliceDecoder.h"

struct SliceDecoder::Macroblock {
    SliceBitReader bits;
    int x = 0;         // luma x of the macroblock
    int y = 0;         // luma line of its row within the picture (a field's lines for fields)
    uint8_t* dest[3];  // where it is written
    int quantiserScale = 0;
    int dcPredictor[3];
    int pmv[2][2][2];      // predictors [vector r][direction s][horizontal/vertical], half samples
    int previousType = 0;  // for skipped macroblocks of B pictures
    const uint8_t* scan = nullptr;
    bool failed = false;  // a motion code was invalid

    bool Advance(const SliceDecoder& d);
};
