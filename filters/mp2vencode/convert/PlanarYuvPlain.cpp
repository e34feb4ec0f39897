// Plain converters of planar 8-bit pictures: each byte becomes one word.
#include "PlanarYuvConverters.h"
#include "PlanarYuvSources.h"

namespace {

// Has the signature of WidenFn, so WidenPlanar420 can run it over each plane. MvxByte is unsigned,
// so the high byte of every word becomes 0.
void Widen(MvxWord* d, const MvxByte* s, int count)
{
    for (int i = 0; i < count; ++i)
        d[i] = s[i];
}

}  // namespace

extern "C" void convertI420ToYUV420SE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v)
{
    mp2vconvert::WidenPlanar420(Widen, source, width, height, false, y, u, v);
}

// Both names share one address and one body. The alias needs its target defined in this same
// source file, and extern "C" keeps the quoted name equal to the symbol.
extern "C" void convertIYUVToYUV420SE(int, int, const MvxByte*, MvxWord*, MvxWord*, MvxWord*)
    __attribute__((alias("convertI420ToYUV420SE")));

extern "C" void convertYV12ToYUV420SE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v)
{
    mp2vconvert::WidenPlanar420(Widen, source, width, height, true, y, u, v);
}

extern "C" void convertI420ToYUV422SE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v)
{
    const mp2vconvert::Planar420 p = mp2vconvert::SplitPlanar420(source, width, height, false);
    Widen(y, p.y, p.lumaCount);
    // Every chroma sample twice in a row, in plane order, filling the
    // (w/2) x h destination plane.
    const int count = (width / 2) * height;
    for (int i = 0; i < count; ++i) {
        u[i] = p.u[i / 2];
        v[i] = p.v[i / 2];
    }
}

// The source holds Y, then V, then U, each chroma plane a sixteenth of the luma size. One chroma
// sample covers 4 x 4 pixels, so it is copied into a 2 x 2 block of the 4:2:0 plane.
extern "C" void convertYVU9ToYUV420SE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v)
{
    const int luma = width * height;
    Widen(y, source, luma);
    const int cw = width / 4, ch = height / 4, ow = width / 2;
    const MvxByte* vSource = source + luma;
    const MvxByte* uSource = vSource + luma / 16;
    for (int r = 0; r < ch; ++r)
        for (int c = 0; c < cw; ++c)
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    // For width 16, ow is 8. Source sample r = 1, c = 2 goes to rows 2 and 3,
                    // columns 4 and 5, which are indices 20, 21, 28 and 29.
                    const ptrdiff_t at = (ptrdiff_t)(2 * r + dy) * ow + 2 * c + dx;
                    u[at] = uSource[r * cw + c];
                    v[at] = vSource[r * cw + c];
                }
}
