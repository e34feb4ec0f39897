// The last step of the decoder's output path: one 4:2:0 picture (three
// 8-bit planes, chroma pitch half the luma pitch) written into an output
// sample in the layout of the output type's bitmap header: planar YV12,
// I420/IYUV, packed YUY2, 16-bit planar "VY16", RGB 16 (565), 24 and 32.
// Also the completion of output format blocks from templates.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <stddef.h>
#include <stdint.h>

#include "DecoderInterfaces.h"

// The sample's layout: S = biWidth pixels per row, pictureHeight rows.
struct OutputLayout {
    int32_t sampleWidth;  // S
    int32_t height;       // biHeight (> 0: RGB bottom-up)
    int32_t bitCount;
    uint32_t compression;
    // What the subtype adds to the bit count: ARGB32 pixels are opaque
    // (alpha 255), and 16-bit RGB555 keeps 5 bits of green where RGB565
    // keeps 6.
    bool opaqueAlpha;
    bool rgb555;
};

// One picture to convert. The planes start at the picture's top-left.
struct SourcePicture {
    const uint8_t* planes[3];  // Y, U (Cb), V (Cr)
    int32_t width, height;
    int32_t pitch;   // luma; chroma rows are pitch / 2 apart
    bool chroma422;  // the stream is 4:2:2: YV12 goes through CopyPlanarFrame
};

// The converters round the width up to a multiple of 8 (W8), so that the
// SIMD row forms run on every common size: rows read and write W8 pixels.
inline int32_t RoundedWidth(int32_t width)
{
    return (width + 7) & ~7;
}

// The bytes of the sample a conversion of this picture writes up to; 0 for
// a layout that writes nothing.
size_t RequiredSampleBytes(const OutputLayout& layout, int32_t width, int32_t height);

// Writes the picture into the sample. Returns false (sample untouched) when
// it would need more than sampleSize bytes; a layout it does not know is
// left untouched too, but returns true, as the sample is still delivered.
bool ConvertToOutputSample(uint8_t* sample, size_t sampleSize, const OutputLayout& layout, const SourcePicture& picture,
                           FrameCopyFunction copy);

// The default planar copy (FrameCopyFunction): contiguous planes of equal
// pitch in three copies, else row by row, each row the smaller pitch long.
// 0 (nothing copied) for an odd width.
int __cdecl DefaultFrameCopy(void* reserved, int32_t width, int32_t height, uint8_t* dstY, uint8_t* dstU, uint8_t* dstV,
                             int32_t dstPitch, const uint8_t* srcY, const uint8_t* srcU, const uint8_t* srcV,
                             int32_t srcPitch);
// Always row by row.
int CopyPlanarFrame(int32_t width, int32_t height, uint8_t* dstY, uint8_t* dstU, uint8_t* dstV, int32_t dstPitch,
                    const uint8_t* srcY, const uint8_t* srcU, const uint8_t* srcV, int32_t srcPitch);

// Packed 4:2:2: odd rows take the average (rounded down) of the chroma rows
// above and below, the last two rows the last chroma row. False for odd or
// non-positive sizes. A source pitch of 0 means the width.
bool ConvertPlanarToYuy2(int32_t width, int32_t height, uint8_t* dst, int32_t dstPitch, const uint8_t* y,
                         const uint8_t* u, const uint8_t* v, int32_t srcPitch);
// RGB through the row-pair converters in the layout's bit count and form;
// dstPitch may be negative (bottom-up). False for odd or non-positive sizes
// and depths other than 16, 24, 32.
bool ConvertPlanarToRgb(int32_t width, int32_t height, uint8_t* dst, int32_t dstPitch, const OutputLayout& layout,
                        const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t srcPitch);
// Each 8-bit sample zero-extended to 16 bits, little-endian.
void ExpandRowTo16Bit(uint16_t* dst, const uint8_t* src, int32_t count);

// Completes an output type in place from the format templates: BI_BITFIELDS
// RGB types gain their three colour masks, the other listed types are cut
// back to the bare VIDEOINFOHEADER / VIDEOINFOHEADER2.
void CompleteOutputFormat(AM_MEDIA_TYPE* mt);

// The layout of a type's bitmap header (zeros for other format types).
OutputLayout LayoutOf(const AM_MEDIA_TYPE* mt);
// True for the planar layouts that take frames straight from the engine.
bool IsPlanarLayout(uint32_t compression);
