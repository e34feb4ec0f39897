// Builds small MPEG-1/2 video streams bit by bit for the engine tests:
// headers with chosen fields and pictures of flat intra macroblocks whose
// luma value tells the pictures apart.
#pragma once

#include <stdint.h>

#include <vector>

#include "TestBitWriter.h"

struct SequenceFields {
    int width = 64, height = 48;
    int aspect = 1, frameRateCode = 3;
    int bitRate = 1000;  // units of 400 bit/s
    bool mpeg2 = true;
    bool progressive = true;
    int chromaFormat = 1;
    bool lowDelay = false;
    int frameRateN = 0, frameRateD = 0;
    bool displayExtension = false;
    int displayWidth = 0, displayHeight = 0;
};

struct PictureFields {
    int codingType = 1;  // 1 I, 2 P, 3 B, 4 D
    int luma = 128;      // the flat value of the picture
    int structure = 3;
    int firstSlice = 1;  // start code of the first slice
    int temporalReference = 0;
    int quantiserCode = 8;  // of every slice (linear: the scale is twice it)
    // Not 0: the picture's first luma block also carries this level at the
    // first AC position (horizontal frequency 1), escape-coded.
    int firstAcLevel = 0;
};

class StreamBuilder {
public:
    void Sequence(const SequenceFields& s);
    void Gop(bool closed = true);
    // A picture header (and coding extension for MPEG-2) and one slice per
    // macroblock row of intra macroblocks of the picture's luma value.
    void Picture(const PictureFields& p);
    void Padding();
    void SequenceEnd();
    void Bytes(const std::vector<uint8_t>& raw);
    std::vector<uint8_t>& bytes() { return w_.Data(); }

private:
    void IntraSlices(const PictureFields& p);
    mvxtest::BitWriter w_;
    SequenceFields seq_;
};
