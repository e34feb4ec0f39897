// Where the planes of a planar 8-bit 4:2:0 picture in one buffer begin.
#pragma once

#include "PlanarYuvConverters.h"

namespace mp2vconvert {

struct Planar420 {
    const MvxByte *y, *u, *v;
    int lumaCount, chromaCount;
};

// I420 (and IYUV): Y, U, V; YV12 (vFirst): Y, V, U. The second plane starts
// at w x h, the third (w x h)/4 after it. Each chroma plane gives the
// (w/2) x (h/2) samples of the destination plane: for odd sizes that is
// fewer than (w x h)/4, which would run past it.
inline Planar420 SplitPlanar420(const MvxByte* source, int width, int height, bool vFirst)
{
    Planar420 p;
    p.lumaCount = width * height;
    p.chromaCount = (width / 2) * (height / 2);
    const MvxByte* second = source + p.lumaCount;
    const MvxByte* third = second + p.lumaCount / 4;
    p.y = source;
    p.u = vFirst ? third : second;
    p.v = vFirst ? second : third;
    return p;
}

}  // namespace mp2vconvert

namespace mp2vconvert {

typedef void (*WidenFn)(MvxWord* destination, const MvxByte* source, int count);

// A planar 4:2:0 picture widened plane by plane.
inline void WidenPlanar420(WidenFn widen, const MvxByte* source, int width, int height, bool vFirst, MvxWord* y,
                           MvxWord* u, MvxWord* v)
{
    const Planar420 p = SplitPlanar420(source, width, height, vFirst);
    widen(y, p.y, p.lumaCount);
    widen(u, p.u, p.chromaCount);
    widen(v, p.v, p.chromaCount);
}

}  // namespace mp2vconvert
