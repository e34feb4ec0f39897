// Status codes, colour formats, frame types and picture structures shared
// by the codec stand-in's classes; the numbers are those the encoder
// filters hand over.
#pragma once

namespace UMC {

enum Status {
    UMC_OK = 0,
    UMC_ERR_FAILED = -999,
    UMC_ERR_NOT_INITIALIZED = -998,
    UMC_ERR_INVALID_PARAMS = -997,
    UMC_ERR_NOT_ENOUGH_BUFFER = -996,
    UMC_ERR_NOT_ENOUGH_DATA = -995,  // nothing (more) to give back
    UMC_ERR_ALLOC = -994,
};

enum ColorFormat {
    YV12 = 0,
    YUY2 = 2,
    YUV420 = 5,  // planar 4:2:0, U before V (I420)
    RGB32 = 11,
    RGB24 = 12,
    RGB565 = 13,
};

enum FrameType { NONE_PICTURE = 0, I_PICTURE = 1, P_PICTURE = 2, B_PICTURE = 3 };

enum PictureStructure {
    PS_TOP_FIELD = 1,
    PS_BOTTOM_FIELD = 2,
    PS_FRAME = 3,
    PS_TOP_FIELD_FIRST = 7,
    PS_BOTTOM_FIELD_FIRST = 11,
};

// Bytes per pixel of a packed format, 0 for the planar ones.
int PackedBytesPerPixel(ColorFormat format);

// A frame rate as the exact ratio encoders and stream headers want: rates
// within 0.01 of an NTSC rate (23.976, 29.97, 59.94) become n*1000/1001,
// whole rates themselves, others thousandths. False for rates of 0 or less.
bool FrameRateRatio(double rate, int* num, int* den);
// One frame's length in 100 ns units at that rate, rounded; 0 without a rate.
long long FrameDuration100ns(double rate);

}  // namespace UMC
