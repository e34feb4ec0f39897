// Reading video media types: the bitmap header inside the four video
// format blocks, and the picture geometry (size and display aspect).
#pragma once

#include <DShowBase.h>

// The BITMAPINFOHEADER of a VIDEOINFOHEADER, VIDEOINFOHEADER2 or their MPEG
// forms; all zero for other formats or a block too short to hold it.
BITMAPINFOHEADER BitmapHeaderOf(const AM_MEDIA_TYPE* mt);

struct PictureGeometry {
    int width = 0;
    int height = 0;
    int aspectX = 0;
    int aspectY = 0;
};

// Width, height (always positive) and display aspect reduced by their
// greatest common divisor; false (and g untouched) for formats without a
// picture. An MPEG sequence header in the block has the last word.
bool GeometryOf(const AM_MEDIA_TYPE* mt, PictureGeometry* g);
