// YUV to RGB: table-driven converters (four look-ups and a clamp per pixel)
// and the floating-point ones.
#include "YuvToRgb.h"

#include <stdlib.h>

namespace {

// Chroma contributions, indexed by the sample value, and the clamp of
// -256..511 to a byte. All zero until built.
int g_vToR[256], g_uToG[256], g_vToG[256], g_uToB[256];
MvxByte g_clipTable[768];
// Points 256 entries into the table, so an index may run from -256 to 511. The sums formed in
// TablePixel stay inside that: blue reaches from 0 - 226 = -226 to 255 + 225 = 480, and red and
// green span less.
const MvxByte* const g_clip = g_clipTable + 256;

struct Bgr {
    MvxByte b, g, r;
};

// Needs y, u and v in 0..255, since u and v index the tables unchecked. With y 100, u 128, v 255,
// red is 100 + 178 = 278 and clips to 255, green is 100 - 0 - 90 = 10, blue stays 100.
inline Bgr TablePixel(int y, int u, int v)
{
    return {g_clip[y + g_uToB[u]], g_clip[y - g_uToG[u] - g_vToG[v]], g_clip[y + g_vToR[v]]};
}

// Cuts the fraction instead of rounding, so 254.9 becomes 254. Clamping comes first, which keeps
// the cast to a byte in range.
inline MvxByte FloatClamp(double value)
{
    if (value < 0)
        value = 0;
    if (value > 255)
        value = 255;
    return (MvxByte)(int)value;
}

// Uses other factors than the tables, so both routes give slightly different colours: with y 100,
// u 138, v 128, blue is 120 here and 117 from the tables. It needs no table set-up.
inline Bgr FloatPixel(int y, int u, int v)
{
    return {FloatClamp(y + 2.03 * (u - 128)), FloatClamp(y - 0.394 * (u - 128) - 0.581 * (v - 128)),
            FloatClamp(y + 1.14 * (v - 128))};
}

template <bool Bgr32> inline void Put32(MvxByte* d, const Bgr& p)
{
    if (Bgr32) {
        d[1] = p.r, d[2] = p.g, d[3] = p.b;
    } else {
        d[0] = p.b, d[1] = p.g, d[2] = p.r;
    }
}

template <bool Is422, bool Bgr32>
void PaddedTo32(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight, const MvxByte* y,
                const MvxByte* u, const MvxByte* v, MvxByte* destination)
{
    // Strides come from the rounded width: a 350-wide source has luma rows 352 apart and chroma
    // rows 176 apart.
    const int w16 = (sourceWidth + 15) & ~15, c16 = w16 / 2;
    const int dw = abs(destinationWidth), dh = abs(destinationHeight);
    // Even, because each chroma sample colours two pixels. The limit is the padded width, so a
    // 352-wide destination also shows the two padding columns of a 350-wide source.
    const int columns = (w16 < dw ? w16 : dw) & ~1;
    int rows = sourceHeight < dh ? sourceHeight : dh;
    if (!Is422)
        rows &= ~1;
    // A shorter destination shows the lower part of the picture.
    const int skip = dh < sourceHeight ? sourceHeight - dh : 0;
    const bool topDown = destinationHeight < 0;
    for (int i = 0; i < rows; ++i) {
        // The chroma row follows from the absolute source row, so an odd skip keeps colour and
        // luma together: 480 rows into 241 skip 239, and the first row shown takes chroma row 119.
        const int sr = skip + i;
        const MvxByte* yr = y + (size_t)sr * w16;
        const int cr = Is422 ? sr : sr / 2;
        const MvxByte* ur = u + (size_t)cr * c16;
        const MvxByte* vr = v + (size_t)cr * c16;
        // Rows are placed by the destination's height. With 240 source rows and a bottom-up height
        // of 480, memory rows 479 down to 240 are written and the rest keep their content.
        MvxByte* d = destination + (size_t)(topDown ? i : dh - 1 - i) * 4 * dw;
        for (int x = 0; x < columns; x += 2) {
            Put32<Bgr32>(d + 4 * x, TablePixel(yr[x], ur[x / 2], vr[x / 2]));
            Put32<Bgr32>(d + 4 * x + 4, TablePixel(yr[x + 1], ur[x / 2], vr[x / 2]));
        }
    }
}

// Bottom-up 24-bit: picture row r goes to memory row height - 1 - r.
template <bool Is422, typename Sample, Bgr (*Pixel)(int, int, int)>
void PlainTo24(int width, int height, const Sample* y, const Sample* u, const Sample* v, MvxByte* destination)
{
    // An odd width leaves the last column unwritten. An odd 4:2:0 height leaves out the last
    // picture row: of 5 rows, memory rows 4 to 1 are filled and row 0 stays as it was.
    const int half = width / 2, rows = Is422 ? height : height & ~1;
    for (int r = 0; r < rows; ++r) {
        const Sample* yr = y + (size_t)r * width;
        const int cr = Is422 ? r : r / 2;
        MvxByte* d = destination + (size_t)(height - 1 - r) * 3 * width;
        for (int j = 0; j < half; ++j) {
            const int cu = u[(size_t)cr * half + j], cv = v[(size_t)cr * half + j];
            for (int k = 0; k < 2; ++k) {
                const Bgr p = Pixel(yr[2 * j + k], cu, cv);
                MvxByte* o = d + 3 * (2 * j + k);
                o[0] = p.b, o[1] = p.g, o[2] = p.r;
            }
        }
    }
}

}  // namespace

extern "C" void convertYUV420toRGB32init(void)
{
    // The casts cut toward zero, so sample 0 gives -179 for red, not -180. Sample 128 gives 0 in
    // all four tables, which keeps grey pixels grey.
    for (int s = 0; s < 256; ++s) {
        g_vToR[s] = (int)((s - 128) * 1.40208770291);
        g_uToG[s] = (int)((s - 128) * 0.344102331921);
        g_vToG[s] = (int)((s - 128) * 0.714225834977);
        g_uToB[s] = (int)((s - 128) * 1.77179519564);
    }
    for (int i = -256; i < 512; ++i)
        g_clipTable[i + 256] = (MvxByte)(i < 0 ? 0 : i > 255 ? 255 : i);
}

extern "C" void convertYUV420toRGB32(int sw, int sh, int dw, int dh, const MvxByte* y, const MvxByte* u,
                                     const MvxByte* v, MvxByte* destination)
{
    PaddedTo32<false, false>(sw, sh, dw, dh, y, u, v, destination);
}

extern "C" void convertYUV420toBGR32(int sw, int sh, int dw, int dh, const MvxByte* y, const MvxByte* u,
                                     const MvxByte* v, MvxByte* destination)
{
    PaddedTo32<false, true>(sw, sh, dw, dh, y, u, v, destination);
}

extern "C" void convertYUV422toRGB32(int sw, int sh, int dw, int dh, const MvxByte* y, const MvxByte* u,
                                     const MvxByte* v, MvxByte* destination)
{
    PaddedTo32<true, false>(sw, sh, dw, dh, y, u, v, destination);
}

extern "C" void convertYUV422toBGR32(int sw, int sh, int dw, int dh, const MvxByte* y, const MvxByte* u,
                                     const MvxByte* v, MvxByte* destination)
{
    PaddedTo32<true, true>(sw, sh, dw, dh, y, u, v, destination);
}

extern "C" void convertYUV422ToRGB24flip(int width, int height, const MvxByte* y, const MvxByte* u, const MvxByte* v,
                                         MvxByte* destination)
{
    PlainTo24<true, MvxByte, TablePixel>(width, height, y, u, v, destination);
}

extern "C" void convertYUV422ToRGB24flip_float(int width, int height, const MvxByte* y, const MvxByte* u,
                                               const MvxByte* v, MvxByte* destination)
{
    PlainTo24<true, MvxByte, FloatPixel>(width, height, y, u, v, destination);
}

extern "C" void convertYUV420ToRGB24flip(int width, int height, const MvxByte* y, const MvxByte* u, const MvxByte* v,
                                         MvxByte* destination)
{
    // Goes through FloatPixel although the name does not say so, and therefore works before
    // convertYUV420toRGB32init has run.
    PlainTo24<false, MvxByte, FloatPixel>(width, height, y, u, v, destination);
}

extern "C" void convertYUV420SEToRGB24(int width, int height, const MvxWord* y, const MvxWord* u, const MvxWord* v,
                                       MvxByte* destination)
{
    // Word samples may exceed a byte; FloatPixel only calculates with them and clamps, while
    // TablePixel would index outside its tables.
    PlainTo24<false, MvxWord, FloatPixel>(width, height, y, u, v, destination);
}
