// The records the decoding engine fills and its caller reads after each
// Mpeg2DecoderCore::Parse: the state, the sequence, GOP and picture records,
// the frame stores and the display choice.
#pragma once

#include <stdint.h>

// What Parse reached; the caller switches on the numbers.
enum DecoderState {
    StateBuffer = 0,              // the input window is used up
    StateSequence = 1,            // a new sequence was accepted
    StateSequenceRepeated = 2,    // a sequence header equal to the current one
    StateGop = 3,                 // a GOP header
    StatePicture = 4,             // header of a frame picture or first field
    StateSliceFirstField = 5,     // the slices of a first field are done
    StatePictureSecondField = 6,  // header of a second field
    StateSlice = 7,               // the picture is complete
    StateEnd = 8,                 // a sequence end code
    StateInvalid = 9,             // an error; the engine resynchronises by itself
    StatePadding = 10,            // start code 0xBE
};

// SequenceInfo::flags
enum SequenceFlags : uint32_t {
    SequenceMpeg2 = 1,
    SequenceConstrained = 2,
    SequenceProgressive = 4,
    SequenceLowDelay = 8,
    SequenceVideoFormatMask = 0xE0,  // stays 5 (unspecified)
};

struct SequenceInfo {
    uint32_t width, height;  // coded size rounded up to 16 (height to 32 when interlaced)
    uint32_t chromaWidth, chromaHeight;
    uint32_t byteRate;  // bytes per second once finished
    uint32_t vbvBufferSize;
    uint32_t flags;
    uint32_t pictureWidth, pictureHeight;  // the size the stream states
    uint32_t displayWidth, displayHeight;
    uint32_t pixelWidth, pixelHeight;  // pixel aspect, reduced; 0:0 unknown
    uint32_t framePeriod;              // 27 MHz ticks, 0 when unknown
    uint8_t profileLevel;
    uint8_t colourPrimaries, transferCharacteristics, matrixCoefficients;
};

enum GopFlags : uint8_t {
    GopDropFrame = 1,
    GopBrokenLink = 2,
    GopClosed = 4,
};

struct GopInfo {
    uint8_t hours, minutes, seconds, pictures;
    uint8_t flags;
};

// PictureInfo::flags
enum PictureFlags : uint32_t {
    PictureCodingTypeMask = 7,  // 1 I, 2 P, 3 B, 4 D
    PictureTopFieldFirst = 8,
    PictureProgressiveFrame = 16,
    PictureCompositeDisplay = 32,  // the composite display bits in 12..31
    PictureSkipped = 64,           // no slice of it was decoded
    PictureRepeatFirstField = 256,
};

enum PictureCodingType { CodingI = 1, CodingP = 2, CodingB = 3, CodingD = 4 };

const int64_t NoStartTime = (int64_t)0x8000000000000000ULL;

struct PictureInfo {
    uint32_t temporalReference;
    uint32_t fieldCount;  // 1 field picture, 2 frame, 3 or 4/6 with repeat_first_field
    uint32_t spare;
    uint32_t flags;
    int32_t displayOffset[3][2];  // frame-centre offsets x, y in 1/16 pixel
    int64_t startTime;            // the caller's
    int64_t secondTime;           // the caller's
    uint8_t spareByte;
    uint8_t handled;  // set and cleared by the caller
};

// One picture's planes in one 16-byte aligned block: Y (width x height,
// stride width), then Cb and Cr (width/2 x height/2, stride width/2).
struct FrameStore {
    uint8_t* planes[3];
    void* id;
};

struct DecoderInfo {
    const SequenceInfo* sequence;  // null until a sequence is accepted
    const PictureInfo* displayPicture;
    const PictureInfo* displayPicture2;  // second field, null for a frame picture
    const FrameStore* displayFrame;
};
