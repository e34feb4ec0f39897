// The integer colour arithmetic of the plain RGB converters and the walks
// they share, with explicit destination strides so that the exported padded
// members and the dispatcher's plain-stride calls run the same code.
#pragma once

#include "PlanarYuvConverters.h"

namespace mp2vconvert {

// Nine Q15 coefficients: Yr Yg Yb Ur Ug Ub Vr Vg Vb.
struct RgbCoefficients {
    int yr, yg, yb, ur, ug, ub, vr, vg, vb;
};

// The row of the colour matrix table for a matrix argument
// (matrix_coefficients - 1); values outside 0..6 take row 1, "unspecified".
const RgbCoefficients& RgbCoefficientsFor(int matrix);

// The matrix every converter without a matrix argument uses.
const int kEncoderMatrix = 3;

inline MvxWord LumaOf(const RgbCoefficients& c, int r, int g, int b)
{
    const unsigned s = (unsigned)(c.yr * r + c.yg * g + c.yb * b);
    return (MvxWord)(((((unsigned)(219u * s)) >> 8) + 540672u) >> 15 & 0xFF);
}

// t: the signed sum of one chroma row of the matrix with the block means.
inline MvxWord ChromaOf(int t)
{
    return (MvxWord)((((7 * t) >> 3) + 4210688) >> 15 & 0xFF);
}

// Where the three colours sit in a pixel, and how far apart pixels and
// picture rows are (rowStep is negative for bottom-up sources read from the
// last row in memory).
struct RgbLayout {
    const MvxByte* top;  // picture row 0
    int rowStep;
    int pixelBytes;
    int r, g, b;  // byte offsets inside a pixel
};

// Channel order 0: B,G,R at 0..2; 1: R,G,B at 1..3; 2: R,G,B at 0..2.
RgbLayout MakeRgbLayout(const MvxByte* source, int width, int height, int pixelBytes, int order, bool bottomUp);

// Progressive 4:2:0 (2 x 2 chroma means), destination strides in words.
void RgbTo420(const RgbLayout& src, int width, int height, MvxWord* y, MvxWord* u, MvxWord* v, int yStride, int cStride,
              const RgbCoefficients& c);
// Groups of four rows; interlaced takes chroma from the rows of one field.
void RgbTo420Groups(const RgbLayout& src, int width, int height, MvxWord* y, MvxWord* u, MvxWord* v, int yStride,
                    int cStride, bool interlaced, const RgbCoefficients& c);

}  // namespace mp2vconvert
