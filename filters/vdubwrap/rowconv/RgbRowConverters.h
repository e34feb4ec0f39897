// Rectangle converters between the packed RGB layouts, the palette, YUY2
// and the histogram counters: each walks h rows of w pixels, advancing the
// destination and source by their own pitch (which may be negative).
//
// Pixels: 32 bits B, G, R, X; 24 bits B, G, R; 16 bits 5-5-5 (red in bits
// 10-14) or 5-6-5 (red in 11-15). Widening a 5-bit channel shifts it left
// by 3; narrowing keeps the top bits.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace rowconv {

typedef void (*RgbRectConverter)(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h);
typedef void (*PaletteRectConverter)(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h,
                                     const uint32_t* palette);

// The converter for (destination, source) bytes per pixel among 2, 3 and 4
// (16 bits meaning 5-5-5 on both sides); null for any other pair.
RgbRectConverter RgbConverterFor(int dstBytes, int srcBytes);
// MMX members for 32 bits from 5-5-5 and from 24 bits (the processor needs
// integer SSE as well: the 24-bit one streams its stores and fences them);
// null for the other pairs. The results equal the plain forms'.
RgbRectConverter RgbConverterMmxFor(int dstBytes, int srcBytes);
// From 8-bit palette indices into 2 (5-5-5), 3 or 4 bytes per pixel.
PaletteRectConverter PaletteConverterFor(int dstBytes);

// Destination 5-6-5 from 5-5-5, 24 or 32 bits (by source bytes), or from
// the palette.
RgbRectConverter Rgb565ConverterFor(int srcBytes);
void Rgb565FromPalette(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h,
                       const uint32_t* palette);

// 32 bits to 16 with an ordered dither: each channel is scaled to m/256 of
// itself (249/256, so that the largest offset cannot carry past 255), the
// offset of the pixel's place in a 2 x 2 pattern is added and the top bits
// are kept. Pixels go in pairs; an odd last pixel is converted undithered.
// The pattern starts at the rectangle's first memory row and column.
void DitherRgb32ToRgb555(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h);
void DitherRgb32ToRgb565(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h);
// The dither offset added to a channel that keeps `bits` bits, at memory
// column x of memory row y of the rectangle.
int DitherOffset(int bits, int x, int y);
// The MMX members (the caller checks the processor): the same pattern, with
// 5-bit channels scaled by kDitherScale5/256 and the 6-bit green by
// kDitherScale6/256, four pixels a step; the last w % 4 pixels of a row are
// converted undithered.
enum { kDitherScale5 = 241, kDitherScale6 = 249 };
void DitherRgb32ToRgb555Mmx(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h);
void DitherRgb32ToRgb565Mmx(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h);

// 32 to 32 bits through lookup tables, the fourth byte 0: one byte table for
// all three channels, or a table of 32-bit entries whose matching byte is
// taken.
void XlatRgb32(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h, const uint8_t* table);
void XlatRgb32Wide(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h,
                   const uint32_t* table);

// YUY2 into 2 (5-5-5), 3 or 4 bytes per pixel, two pixels per step (w is
// even), BT.601 studio range by the same tables as the I420 row pairs.
RgbRectConverter Yuy2ConverterFor(int dstBytes);
// The MMX members (the caller checks the processor): the same equations in
// 1/64 units, within 2 of the plain forms.
RgbRectConverter Yuy2ConverterMmxFor(int dstBytes);

// Histograms of a rectangle of 2, 3 or 4 bytes per pixel into 256 bins:
// type 0 luminance (19 B + 183 G + 54 R) / 256, 1 each of B, G and R, 2 red,
// 3 green, 4 blue. Counts are added to. 16-bit pixels are 5-5-5, widened.
void HistogramRect(const void* src, ptrdiff_t srcPitch, int bytes, int w, int h, long* counts, int type);

}  // namespace rowconv
