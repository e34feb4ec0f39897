// One frame of the fast resizer: YUY2 inputs split to planar 4:2:2 first,
// bars cleared (luma 0, chroma 127), each plane scaled into place; RGB24
// frames take one three-channel scale with the same geometry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ResizeGeometry.h"

struct FrameResizeParams {
    int inWidth = 0;
    int inHeight = 0;
    int outWidth = 0;
    int outHeight = 0;
    int outStride = 0;  // output luma pitch in pixels
    long mode = 0;
    int interpolation = 2;
    bool chromaSwap = false;
    bool yuy2Input = false;
};

// Rows of an RGB24 frame are DIB rows: padded to a multiple of 4 bytes.
int RgbPitch(int width);

// Bytes the YUY2 split needs (input width x height x 3 covers it).
size_t Yuy2ConversionBytes(int inWidth, int inHeight);

// in: planar 4:2:0 (or YUY2 when params.yuy2Input, then conversion must hold
// Yuy2ConversionBytes); out: planar 4:2:0 with params.outStride.
void ResizePlanarFrame(const uint8_t* in, uint8_t* out, uint8_t* conversion, const FrameResizeParams& params);
void ResizeRgbFrame(const uint8_t* in, uint8_t* out, const FrameResizeParams& params);
