// Decodes one slice at a time into the current frame store: slice header,
// macroblock headers, motion vectors and every prediction case, coded
// blocks through the inverse-DCT kernels. An engine holds four of them, one
// per decoding thread, each with its own coefficient block.
#pragma once

#include <stdint.h>

#include "DecoderInfo.h"
#include "KernelSelection.h"
#include "SliceBitReader.h"

class FastDctTable;

enum PictureStructure { StructureTopField = 1, StructureBottomField = 2, StructureFrame = 3 };

// The picture parameters the header parsers write (ISO/IEC 13818-2 names).
struct SlicePictureParameters {
    int codingType = 0;
    int fCodeMinus1[2][2] = {{0, 0}, {0, 0}};  // [forward/backward][horizontal/vertical]
    bool fullPel[2] = {false, false};          // MPEG-1
    int intraDcPrecision = 0;
    int pictureStructure = StructureFrame;
    bool framePredFrameDct = true;
    bool concealmentMotionVectors = false;
    bool qScaleType = false;
    bool intraVlcFormat = false;
    bool topFieldFirst = false;
    bool alternateScan = false;
    bool secondField = false;
};

// What the sequence sets (at its finish step).
struct SliceSequenceParameters {
    bool mpeg1 = false;
    int width = 0, height = 0;  // of the frame store
    bool verticalPositionExtension = false;
    int chromaFormat = 1;
    uint8_t intraMatrix[64];  // in the coefficient order of the inverse DCT
    uint8_t nonIntraMatrix[64];
};

// The region of interest: slices whose first macroblock lies outside are
// passed over.
struct SliceRegion {
    bool on = false;
    int32_t left = 0, right = 0, top = 0, bottom = 0;  // luma samples; right and bottom exclusive
    const int32_t* rowLeft = nullptr;                  // one entry per luma row
    const int32_t* rowRight = nullptr;
    int32_t rowCount = 0;
};

class SliceDecoder {
public:
    // Chooses the kernels (settings key for "PlaviqueDct") and allocates the
    // coefficient block.
    explicit SliceDecoder(const char* settingsKey);
    ~SliceDecoder();
    SliceDecoder(const SliceDecoder&) = delete;
    SliceDecoder& operator=(const SliceDecoder&) = delete;

    // Takes every setting of other (parameters, destinations, references,
    // kernels, region); keeps its own coefficient block.
    void CopyStateFrom(const SliceDecoder& other);

    // Destinations and references for the picture about to be decoded: the
    // stores of forward and backward motion (for a P picture the backward one
    // is not used).
    void SetupPicture(const FrameStore* current, const FrameStore* forward, const FrameStore* backward);

    // Decodes the slice with this start code (1 to 0xAF) whose bytes begin at
    // data; nothing at or beyond end is read.
    void DecodeSlice(int code, const uint8_t* data, const uint8_t* end);

    SlicePictureParameters picture;
    SliceSequenceParameters sequence;
    SliceRegion region;
    const SliceKernels& kernels() const { return kernels_; }
    int MacroblockRows() const { return mbRows_; }  // of the picture set up

private:
    // A reference for one direction: the frame planes and the two fields
    // that field_select 0 (top) and 1 (bottom) name.
    struct MotionReference {
        const uint8_t* frame[3];
        const uint8_t* field[2][3];
    };

    struct Macroblock;  // the working state of one slice (SliceDecoder.cpp)

    bool RegionPassesOver(int x0, int y0) const;
    void DecodeMacroblocks(Macroblock& mb);
    void DecodeIntraBlocks(Macroblock& mb, bool fieldDct);
    void DecodeNonIntraBlocks(Macroblock& mb, int pattern, bool fieldDct);
    template <bool Mpeg1, bool Intra> bool DecodeBlock(Macroblock& mb, int component, uint8_t* dest, int32_t stride);
    int DecodeDcDifferential(Macroblock& mb, int component);
    const uint16_t* Weights(bool intra, int scale);

    // Motion (SliceDecoderMotion.cpp).
    int DecodeMotionComponent(Macroblock& mb, int predicted, int fCodeMinus1);
    int DecodeDmvector(Macroblock& mb);
    bool MotionVectors(Macroblock& mb, int direction, int motionType, bool predict, bool average);
    void ConcealmentVectors(Macroblock& mb);
    void Predict(const uint8_t* const ref[3], uint8_t* const dest[3], int32_t stride, int x, int y, int mvx, int mvy,
                 int height, int lines, bool average);
    void PredictFrame(Macroblock& mb, int direction, int mvx, int mvy, bool average);
    void PrefetchAhead(const uint8_t* const ref[3], int32_t stride, int x, int lumaY, int lumaX);
    void PredictSkipped(Macroblock& mb);

    SliceKernels kernels_;
    const FastDctTable* fastZero_ = nullptr;  // the first step of each coefficient table
    const FastDctTable* fastOne_ = nullptr;
    // Quantiser scale times matrix for the scale met last, non-intra and
    // intra; -1 when the matrices may have changed.
    uint16_t weights_[2][64];
    int weightScale_[2] = {-1, -1};
    int16_t* block_ = nullptr;
    void* blockStorage_ = nullptr;

    // Set up per picture.
    uint8_t* current_[3] = {nullptr, nullptr, nullptr};  // with the field offset
    MotionReference reference_[2];                       // forward, backward
    int32_t stride_ = 0, chromaStride_ = 0;              // of the picture (doubled for fields)
    int lines_ = 0;                                      // luma lines of the picture (a field's for fields)
    int mbWidth_ = 0, mbRows_ = 0;
    int dmvOffset_ = 0;  // +1 bottom field, -1 top field
    int bottomField_ = 0;
};
