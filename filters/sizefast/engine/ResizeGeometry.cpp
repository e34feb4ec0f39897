/*
 * Works out how a source picture is scaled, cropped and placed in an output frame. The factors
 * start as a plain stretch to the output size. Mode 1 then drops scaling and pads or crops each
 * side, mode 2 takes the smaller factor and centres the picture between bars, and mode 3 takes the
 * larger factor and crops what hangs over; other modes keep the stretch.
 */
#include "ResizeGeometry.h"

#include <cmath>

namespace {

int RoundHalfUp(double v)
{
    return static_cast<int>(v + 0.5);
}
int Trunc(double v)
{
    return static_cast<int>(v);
}

// A scaled picture side of odd length grows by one pixel so that its
// chroma stays whole.
double EvenFactor(double factor, int inSize)
{
    const int n = RoundHalfUp(inSize * factor);
    // With 400 pixels and a factor of 0.3025 the side would be 121, so the factor becomes 122 /
    // 400 = 0.305.
    return (n % 2) ? static_cast<double>(n + 1) / inSize : factor;
}

}  // namespace

ResizeGeometry ComputeResizeGeometry(int iw, int ih, int ow, int oh, int stride, long mode)
{
    ResizeGeometry g;
    g.sx = static_cast<double>(ow) / iw;
    g.sy = static_cast<double>(oh) / ih;
    if (mode == 1) {
        g.sx = g.sy = 1.0;
        if (oh > ih) {
            g.lumaOffset += stride * ((oh - ih) / 2);
            g.chromaOffset += (stride / 2) * ((oh - ih) / 4);
        }
        if (ow > iw) {
            g.lumaOffset += (ow - iw) / 2;
            g.chromaOffset += (ow - iw) / 4;
        }
        if (oh < ih) {
            g.lumaCropY = (ih - oh) / 2;
            g.chromaCropY = g.lumaCropY / 2;
        }
        if (ow < iw) {
            g.lumaCropX = (iw - ow) / 2;
            g.chromaCropX = g.lumaCropX / 2;
        }
    } else if (mode == 2) {
        if (g.sx > g.sy) {
            g.sx = EvenFactor(g.sy, iw);
            g.lumaOffset += Trunc((ow - iw * g.sx) / 2);
            g.chromaOffset += Trunc((ow - iw * g.sx) / 4);
        } else if (g.sy > g.sx) {
            g.sy = EvenFactor(g.sx, ih);
            g.lumaOffset += stride * Trunc((oh - ih * g.sy) / 2);
            g.chromaOffset += (stride / 2) * Trunc((oh - ih * g.sy) / 4);
        }
    } else if (mode == 3) {
        if (g.sx > g.sy) {
            const double s = g.sx;
            g.sy = EvenFactor(g.sx, ih);
            g.lumaCropY = Trunc((ih * s - oh) / g.sy / 2);
            g.chromaCropY = g.lumaCropY / 2;
        } else if (g.sy > g.sx) {
            g.sx = EvenFactor(g.sy, iw);
            // Dividing by the factor turns the overhang into source pixels: 720x576 to 352x288
            // overhangs by 360 - 352 = 8, which is 16 source pixels, 8 cut on the left.
            g.lumaCropX = Trunc((iw * g.sx - ow) / g.sx / 2);
            g.chromaCropX = g.lumaCropX / 2;
        }
    }
    return g;
}
