// Planar YUV to packed RGB for display and snapshots. Sources are 8-bit
// planes (chroma centred on 128) except convertYUV420SEToRGB24, which reads
// YUV420SE words. "Padded" sources place luma rows at the width rounded up
// to 16, chroma at half that.
#pragma once

#include "PlanarYuvConverters.h"

extern "C" {
// Builds the conversion tables of the table converters; until then they
// write black. May run again at any time (same values).
void convertYUV420toRGB32init(void);

// Padded 4:2:0 / 4:2:2 sources to 32-bit pixels (RGB32: B G R at bytes 0..2;
// BGR32: R G B at bytes 1..3; the fourth byte is not written). A negative
// destination height writes top-down, otherwise bottom-up.
void convertYUV420toRGB32(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                          const MvxByte* y, const MvxByte* u, const MvxByte* v, MvxByte* destination);
void convertYUV420toBGR32(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                          const MvxByte* y, const MvxByte* u, const MvxByte* v, MvxByte* destination);
void convertYUV422toRGB32(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                          const MvxByte* y, const MvxByte* u, const MvxByte* v, MvxByte* destination);
void convertYUV422toBGR32(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                          const MvxByte* y, const MvxByte* u, const MvxByte* v, MvxByte* destination);

// Plain-stride sources to bottom-up 24-bit bitmaps (B G R, rows 3 x width).
void convertYUV422ToRGB24flip(int width, int height, const MvxByte* y, const MvxByte* u, const MvxByte* v,
                              MvxByte* destination);  // tables
void convertYUV422ToRGB24flip_float(int width, int height, const MvxByte* y, const MvxByte* u, const MvxByte* v,
                                    MvxByte* destination);
void convertYUV420ToRGB24flip(int width, int height, const MvxByte* y, const MvxByte* u, const MvxByte* v,
                              MvxByte* destination);
void convertYUV420SEToRGB24(int width, int height, const MvxWord* y, const MvxWord* u, const MvxWord* v,
                            MvxByte* destination);
}
