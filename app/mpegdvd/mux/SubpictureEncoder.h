// The DVD sub-picture encoder: a bitmap of 2-bit pixel codes (bits 7-6 of
// one byte per pixel) is run-length coded field by field and followed by
// one display control sequence (colours, contrast, display area, field
// addresses, forced start). The bitmap is given, painted from menu button
// rectangles, or read from a binary PGM ("P5") image.
#pragma once

#include "DvdAuthorParams.h"
#include "DvdTypes.h"

#include <string>
#include <vector>

namespace qorv {

class LogCallback;

// The sub-picture buffer of a menu and the most one field should take.
constexpr int kSpuBufferSize = 53220;
// The rows of the bitmap that readspu fills (720 x 480).
constexpr int kSpuBitmapWidth = 720;
constexpr int kSpuBitmapHeight = 480;

// Codes the rows firstRow, firstRow + 2, ... of one field from firstCol on
// into destination (at most limit bytes) and returns the coded size.
// Rows over 180 bytes and fields over 53220 bytes are warned about. A null
// bitmap codes every pixel as 0.
int encodeSubpicture(u8* destination, int limit, const u8* bitmap, int width, int height, int firstCol, int firstRow,
                     LogCallback* log);

// Writes a whole sub-picture unit into the buffer and returns its size
// (even), or 0 with "spubuffer too small" when less than 100 bytes would be
// left for the control sequence. Sizes outside 1 to 4096 (what the display
// area can express) give 0.
int spuencode(u8* unit, int bufferSize, const u8* bitmap, int width, int height, int firstCol, int firstRow,
              LogCallback* log);

// Paints 1 to 10 button rectangles (columns x0 to x1 - 1, rows y0 to y1,
// clipped to the bitmap) with their paint bytes into a transparent bitmap
// of width x max(minHeight, largest y1) and encodes it. 0 for an empty or
// too long list.
int createspu(u8* unit, int bufferSize, const std::vector<DvdMenuButton>& rects, int width, int minHeight,
              LogCallback* log);

// Encodes a binary PGM image: 0 unless the file begins with "P5". Comment
// lines ("#" to the end of the line) in the header are skipped, and the
// header may stand on one line. The raster is read only for
// images of at most 720 x 480 with a maximum value of 255; any other stated
// size is encoded from an empty bitmap of that size (up to 4096 x 4096),
// so nothing is read or coded past the bitmap.
int readspu(u8* unit, int bufferSize, const std::string& pgmFile, LogCallback* log);

}  // namespace qorv
