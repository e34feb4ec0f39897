/*
 * Walks the output picture and fetches for each place the input pixel that belongs there, leaving
 * row order to the layouts' Row.
 */
#include "PictureTurn.h"

#include <cstring>

void PictureTurn::Apply(const VideoFrameLayout& in, const BYTE* src, const VideoFrameLayout& out, BYTE* dst) const
{
    const int bpp = in.bytesPerPixel;
    const int w = in.width, h = in.height;
    for (int oy = 0; oy < out.height; oy++) {
        BYTE* row = out.Row(dst, 0, oy);
        for (int ox = 0; ox < out.width; ox++) {
            // The input pixel shown at this output place.
            int x, y;
            // For a 4 × 3 input at 90 degrees, output (0, 0) takes input (0, 2): the bottom left
            // corner moves to the top left.
            switch (degrees) {
            case 90:
                x = oy, y = h - 1 - ox;
                break;
            case 180:
                x = w - 1 - ox, y = h - 1 - oy;
                break;
            case 270:
                x = w - 1 - oy, y = ox;
                break;
            default:
                x = ox, y = oy;
                break;
            }
            // Applied to input coordinates, so the picture is mirrored first and then turned.
            if (mirrorHorizontal)
                x = w - 1 - x;
            if (mirrorVertical)
                y = h - 1 - y;
            std::memcpy(row + ox * bpp, in.Row(src, 0, y) + x * bpp, static_cast<size_t>(bpp));
        }
    }
}
