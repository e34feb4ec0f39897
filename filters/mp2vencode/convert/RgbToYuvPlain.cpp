// The plain (integer, no SIMD) RGB to YUV420SE / YUV422SE converters.
#include "RgbToYuvMath.h"

namespace mp2vconvert {

namespace {

// Indexed directly by the matrix argument, so the row order matters. The luma coefficients of each
// row add up to 32768, give or take one. The chroma triples add up to 0, except U in the first row
// at -32, which is small enough that greys still come out at 128.
const RgbCoefficients kMatrices[7] = {
    {6963, 23442, 2363, -3768, -12648, 16384, 16384, -14877, -1507},  // BT.709
    {9798, 19235, 3736, -5538, -10846, 16384, 16384, -13730, -2654},  // unspecified
    {9798, 19235, 3736, -5538, -10846, 16384, 16384, -13730, -2654},  // reserved
    {9830, 19333, 3604, -5538, -10846, 16384, 16384, -13795, -2589},  // FCC
    {9798, 19235, 3736, -5538, -10846, 16384, 16384, -13730, -2654},  // BT.470-2 B, G
    {9798, 19235, 3736, -5538, -10846, 16384, 16384, -13730, -2654},  // SMPTE 170M
    {6947, 22970, 2851, -3801, -12583, 16384, 16384, -14582, -1802},  // SMPTE 240M
};

// Rounds up to a multiple of 16: 720 stays 720, and 724 becomes 736. The mask works because 16 is
// a power of two.
int PaddedWidth(int width)
{
    return (width + 15) & ~15;
}

// Components are int so that four pixels can be summed, up to 1020, before the mean is taken.
struct Rgb {
    int r, g, b;
};

inline Rgb PixelAt(const RgbLayout& s, int row, int column)
{
    // When rowStep is negative, top is the last row in memory and this term steps backwards.
    // Callers can therefore count rows from the top of the picture in both cases.
    const MvxByte* p = s.top + (ptrdiff_t)row * s.rowStep + (ptrdiff_t)column * s.pixelBytes;
    return {p[s.r], p[s.g], p[s.b]};
}

// Chroma of the truncated means of n (2 or 4) pixels whose sums are given.
inline void WriteChroma(const RgbCoefficients& c, int sr, int sg, int sb, int shift, MvxWord* u, MvxWord* v)
{
    // shift must be the base-2 logarithm of the pixel count: 1 for two pixels, 2 for four. Red
    // values 10, 11, 11 and 11 add up to 43 and give 10, since the remainder is dropped.
    const int r = sr >> shift, g = sg >> shift, b = sb >> shift;
    *u = ChromaOf(c.ub * b + c.ug * g + c.ur * r);
    *v = ChromaOf(c.vb * b + c.vg * g + c.vr * r);
}

// One picture row at 4:2:2: luma of every pixel pair and chroma of its mean.
void RgbRowTo422(const RgbLayout& src, int row, int width, MvxWord* y, MvxWord* u, MvxWord* v, const RgbCoefficients& c)
{
    // An odd last column has no partner and is not written, neither as luma nor as chroma.
    for (int j = 0; j < width / 2; ++j) {
        const Rgb p0 = PixelAt(src, row, 2 * j), p1 = PixelAt(src, row, 2 * j + 1);
        // Luma lands in the video range: black gives 16, and white gives 234 with matrix 3, whose
        // luma coefficients add up to 32767.
        y[2 * j] = LumaOf(c, p0.r, p0.g, p0.b);
        y[2 * j + 1] = LumaOf(c, p1.r, p1.g, p1.b);
        WriteChroma(c, p0.r + p1.r, p0.g + p1.g, p0.b + p1.b, 1, u + j, v + j);
    }
}

void RgbTo422(const RgbLayout& src, int width, int height, MvxWord* y, MvxWord* u, MvxWord* v, const RgbCoefficients& c)
{
    if (width < 2 || height < 1)
        return;
    // Destination rows are packed at the plain width, and chroma has as many rows as luma. No row
    // depends on another, so an odd height is converted whole.
    for (int r = 0; r < height; ++r)
        RgbRowTo422(src, r, width, y + (ptrdiff_t)r * width, u + (ptrdiff_t)r * (width / 2),
                    v + (ptrdiff_t)r * (width / 2), c);
}

// Two picture rows (upper, lower) into destination rows of luma and one row
// of chroma from their 2 x 2 blocks.
void RgbRowPair(const RgbLayout& src, int upper, int lower, int width, MvxWord* y0, MvxWord* y1, MvxWord* u, MvxWord* v,
                const RgbCoefficients& c)
{
    // The two source rows need not be neighbours. Frame conversion passes adjacent rows and field
    // conversion passes rows two apart, while the luma destinations are given separately.
    for (int j = 0; j < width / 2; ++j) {
        const Rgb a = PixelAt(src, upper, 2 * j), b = PixelAt(src, upper, 2 * j + 1);
        const Rgb d = PixelAt(src, lower, 2 * j), e = PixelAt(src, lower, 2 * j + 1);
        y0[2 * j] = LumaOf(c, a.r, a.g, a.b);
        y0[2 * j + 1] = LumaOf(c, b.r, b.g, b.b);
        y1[2 * j] = LumaOf(c, d.r, d.g, d.b);
        y1[2 * j + 1] = LumaOf(c, e.r, e.g, e.b);
        // All four pixels are summed before the one shift, so rounding down happens once per
        // component and not once per row.
        WriteChroma(c, a.r + b.r + d.r + e.r, a.g + b.g + d.g + e.g, a.b + b.b + d.b + e.b, 2, u + j, v + j);
    }
}

// One field as a picture of height/2 rows: field rows 2k and 2k + 1 are
// picture rows f + 4k and f + 4k + 2.
void RgbFieldTo420(const RgbLayout& src, int width, int height, MvxWord* y, MvxWord* u, MvxWord* v, int f,
                   const RgbCoefficients& c)
{
    if (width < 2)
        return;
    const int half = width / 2;
    // For height 480 and f = 1, k runs to 119 and the last pair is rows 477 and 479. The result
    // has 240 luma rows and 120 chroma rows. Rows beyond the last whole group of four are left
    // out.
    for (int k = 0; k < height / 4; ++k)
        RgbRowPair(src, f + 4 * k, f + 4 * k + 2, width, y + (ptrdiff_t)(2 * k) * width,
                   y + (ptrdiff_t)(2 * k + 1) * width, u + (ptrdiff_t)k * half, v + (ptrdiff_t)k * half, c);
}

// Which row of each pair gives the chroma of convertRGBToYUV420SE_dontflip_oltest;
// carried from call to call.
bool g_oltestLowerRow = true;

}  // namespace

const RgbCoefficients& RgbCoefficientsFor(int matrix)
{
    // Both -1 and 7 select row 1. The bound must stay in step with the table size. The returned
    // reference points into constant static data, so callers may keep it.
    return kMatrices[(matrix >= 0 && matrix < 7) ? matrix : 1];
}

// Source rows are taken as packed, with no rounding of the row length: width 6 at 3 bytes a pixel
// gives a step of 18. The result only points into source, which must outlive it.
RgbLayout MakeRgbLayout(const MvxByte* source, int width, int height, int pixelBytes, int order, bool bottomUp)
{
    RgbLayout s;
    const int rowBytes = width * pixelBytes;
    // For width 4, height 3 and 4-byte pixels, a bottom-up source gives top = source + 32 and
    // rowStep = -16, so picture row 2 is the first row in memory.
    s.top = bottomUp ? source + (ptrdiff_t)(height - 1) * rowBytes : source;
    s.rowStep = bottomUp ? -rowBytes : rowBytes;
    s.pixelBytes = pixelBytes;
    switch (order) {
    // Blue at byte 3 makes this order fit 4-byte pixels only; with 3-byte pixels that offset would
    // belong to the next pixel.
    case 1:
        s.r = 1, s.g = 2, s.b = 3;
        break;
    case 2:
        s.r = 0, s.g = 1, s.b = 2;
        break;
    // Every other value, not just 0, is read as B, G, R.
    default:
        s.b = 0, s.g = 1, s.r = 2;
        break;
    }
    return s;
}

void RgbTo420(const RgbLayout& src, int width, int height, MvxWord* y, MvxWord* u, MvxWord* v, int yStride, int cStride,
              const RgbCoefficients& c)
{
    if (width < 2 || height < 2)
        return;
    // The strides only space the destination rows. Columns between width and a larger yStride are
    // not written, nor is the last row of an odd height.
    for (int k = 0; k < height / 2; ++k)
        RgbRowPair(src, 2 * k, 2 * k + 1, width, y + (ptrdiff_t)(2 * k) * yStride, y + (ptrdiff_t)(2 * k + 1) * yStride,
                   u + (ptrdiff_t)k * cStride, v + (ptrdiff_t)k * cStride, c);
}

// Works in groups of four rows because interlaced chroma pairs rows of the same field, and two
// chroma rows then need all four. Heights that are not a multiple of 4 lose the remainder: height
// 6 writes rows 0 to 3 only.
void RgbTo420Groups(const RgbLayout& src, int width, int height, MvxWord* y, MvxWord* u, MvxWord* v, int yStride,
                    int cStride, bool interlaced, const RgbCoefficients& c)
{
    if (width < 2 || height < 4)
        return;
    for (int g = 0; g < height / 4; ++g) {
        const int r0 = 4 * g;
        MvxWord* yr[4];
        for (int i = 0; i < 4; ++i)
            yr[i] = y + (ptrdiff_t)(r0 + i) * yStride;
        for (int j = 0; j < width / 2; ++j) {
            // The whole 4 x 2 block is held so that both chroma rows can pick their pixels without
            // reading the source again.
            Rgb p[4][2];
            for (int i = 0; i < 4; ++i) {
                p[i][0] = PixelAt(src, r0 + i, 2 * j);
                p[i][1] = PixelAt(src, r0 + i, 2 * j + 1);
                yr[i][2 * j] = LumaOf(c, p[i][0].r, p[i][0].g, p[i][0].b);
                yr[i][2 * j + 1] = LumaOf(c, p[i][1].r, p[i][1].g, p[i][1].b);
            }
            // Chroma row 2g from rows (0, 1), or the first field's (0, 2);
            // chroma row 2g + 1 from (2, 3), or the second field's (1, 3).
            const int pairs[2][2] = {{0, interlaced ? 2 : 1}, {interlaced ? 1 : 2, 3}};
            // For g = 1 and interlaced input, chroma row 2 comes from picture rows 4 and 6, and
            // chroma row 3 from rows 5 and 7. Luma stays in picture order either way.
            for (int h = 0; h < 2; ++h) {
                const Rgb* a = p[pairs[h][0]];
                const Rgb* b = p[pairs[h][1]];
                const ptrdiff_t at = (ptrdiff_t)(2 * g + h) * cStride + j;
                WriteChroma(c, a[0].r + a[1].r + b[0].r + b[1].r, a[0].g + a[1].g + b[0].g + b[1].g,
                            a[0].b + a[1].b + b[0].b + b[1].b, 2, u + at, v + at);
            }
        }
    }
}

}  // namespace mp2vconvert

using namespace mp2vconvert;

// Reads bottom-up B, G, R and writes rows at the plain width, unlike the RGB32 converter below.
// The first argument is not used.
extern "C" void convertRGB24ToYUV420SE(int, int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                       MvxWord* v)
{
    RgbTo420(MakeRgbLayout(source, width, height, 3, 0, true), width, height, y, u, v, width, width / 2,
             RgbCoefficientsFor(kEncoderMatrix));
}

extern "C" void convertRGB32ToYUV420SE(int, int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                       MvxWord* v, int, int matrix)
{
    // The planes must have room for padded rows. Width 724 places luma rows 736 words apart and
    // chroma rows 368 apart, and the words past the picture's own columns are not written.
    const int w16 = PaddedWidth(width);
    RgbTo420(MakeRgbLayout(source, width, height, 4, 0, true), width, height, y, u, v, w16, w16 / 2,
             RgbCoefficientsFor(matrix));
}

extern "C" void convertRGBToYUV420SE_c(int interlaced, int width, int height, const MvxByte* source, MvxWord* y,
                                       MvxWord* u, MvxWord* v, int bitsPerPixel, int order, int, int matrix, int flip)
{
    // Other depths return without any sign to the caller, and the planes keep their old content.
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        return;
    const int w16 = PaddedWidth(width);
    // A nonzero flip means the source is stored bottom-up. The output has picture row 0 first in
    // both cases.
    RgbTo420Groups(MakeRgbLayout(source, width, height, bitsPerPixel / 8, order, flip != 0), width, height, y, u, v,
                   w16, w16 / 2, interlaced != 0, RgbCoefficientsFor(matrix));
}

extern "C" void convertRGB32ToYUV422SE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v,
                                       int, int matrix)
{
    RgbTo422(MakeRgbLayout(source, width, height, 4, 0, true), width, height, y, u, v, RgbCoefficientsFor(matrix));
}

extern "C" void convertRGB24ToYUV422SE(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u, MvxWord* v,
                                       int matrix)
{
    RgbTo422(MakeRgbLayout(source, width, height, 3, 0, true), width, height, y, u, v, RgbCoefficientsFor(matrix));
}

extern "C" void convertRGB32ToYUV420SE_interlaced(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                                  MvxWord* v, int topField, int matrix)
{
    // The source is read top-down here, so topField nonzero starts at the first row in memory.
    RgbFieldTo420(MakeRgbLayout(source, width, height, 4, 0, false), width, height, y, u, v, topField ? 0 : 1,
                  RgbCoefficientsFor(matrix));
}

extern "C" void convertRGB24ToYUV420SE_interlaced(int width, int height, const MvxByte* source, MvxWord* y, MvxWord* u,
                                                  MvxWord* v, int topField, int matrix)
{
    // This source is read bottom-up, in contrast to the RGB32 field converter above. Rows still
    // count from the top of the picture, so topField nonzero starts at the last row in memory.
    RgbFieldTo420(MakeRgbLayout(source, width, height, 3, 0, true), width, height, y, u, v, topField ? 0 : 1,
                  RgbCoefficientsFor(matrix));
}

// Repeats the 2 x 2 walk of RgbRowPair because RgbLayout describes one byte per component, while
// here three components share a 16-bit word.
extern "C" void convertRGB15ToYUV420SE(int width, int height, const MvxWord* source, MvxWord* y, MvxWord* u, MvxWord* v)
{
    if (width < 2 || height < 2)
        return;
    const RgbCoefficients& c = RgbCoefficientsFor(kEncoderMatrix);
    auto at = [&](int row, int column) {
        // Picture row 0 is the last row in memory, and rows are packed at width words.
        const unsigned w = source[(ptrdiff_t)(height - 1 - row) * width + column];
        // Each 5-bit component moves to the top of a byte with its low three bits left at 0, and
        // bit 15 is masked away. Word 0x7FFF gives 248 for all three, so white reaches luma 228
        // and not 234.
        return Rgb{(int)((w >> 7) & 0xF8), (int)((w >> 2) & 0xF8), (int)((w << 3) & 0xF8)};
    };
    const int half = width / 2;
    for (int k = 0; k < height / 2; ++k) {
        MvxWord* y0 = y + (ptrdiff_t)(2 * k) * width;
        MvxWord* y1 = y0 + width;
        for (int j = 0; j < half; ++j) {
            const Rgb a = at(2 * k, 2 * j), b = at(2 * k, 2 * j + 1);
            const Rgb d = at(2 * k + 1, 2 * j), e = at(2 * k + 1, 2 * j + 1);
            y0[2 * j] = LumaOf(c, a.r, a.g, a.b);
            y0[2 * j + 1] = LumaOf(c, b.r, b.g, b.b);
            y1[2 * j] = LumaOf(c, d.r, d.g, d.b);
            y1[2 * j + 1] = LumaOf(c, e.r, e.g, e.b);
            WriteChroma(c, a.r + b.r + d.r + e.r, a.g + b.g + d.g + e.g, a.b + b.b + d.b + e.b, 2,
                        u + (ptrdiff_t)k * half + j, v + (ptrdiff_t)k * half + j);
        }
    }
}

// Reads 4-byte pixels top-down and writes padded rows. Chroma comes from a single row of each
// pair, and that row alternates down the picture.
extern "C" void convertRGBToYUV420SE_dontflip_oltest(int, int width, int height, const MvxByte* source, MvxWord* y,
                                                     MvxWord* u, MvxWord* v, int, int order, int, int matrix)
{
    if (width < 2 || height < 2)
        return;
    const RgbCoefficients& c = RgbCoefficientsFor(matrix);
    const RgbLayout src = MakeRgbLayout(source, width, height, 4, order, false);
    const int w16 = PaddedWidth(width);
    for (int k = 0; k < height / 2; ++k) {
        // The flag does not flip for the first pair, so a call starts with the row the previous
        // call ended on. In the first call, two pairs use lower then upper, and the next call
        // begins with upper. The same input can therefore give different chroma, depending on
        // earlier calls.
        if (k > 0)
            g_oltestLowerRow = !g_oltestLowerRow;
        const int chromaRow = 2 * k + (g_oltestLowerRow ? 1 : 0);
        MvxWord* y0 = y + (ptrdiff_t)(2 * k) * w16;
        MvxWord* y1 = y0 + w16;
        for (int j = 0; j < width / 2; ++j) {
            const Rgb a = PixelAt(src, 2 * k, 2 * j), b = PixelAt(src, 2 * k, 2 * j + 1);
            const Rgb d = PixelAt(src, 2 * k + 1, 2 * j), e = PixelAt(src, 2 * k + 1, 2 * j + 1);
            y0[2 * j] = LumaOf(c, a.r, a.g, a.b);
            y0[2 * j + 1] = LumaOf(c, b.r, b.g, b.b);
            y1[2 * j] = LumaOf(c, d.r, d.g, d.b);
            y1[2 * j + 1] = LumaOf(c, e.r, e.g, e.b);
            // Only the chosen row feeds the chroma, so two pixels are summed and the shift below
            // is 1.
            const Rgb& l = chromaRow == 2 * k ? a : d;
            const Rgb& m = chromaRow == 2 * k ? b : e;
            WriteChroma(c, l.r + m.r, l.g + m.g, l.b + m.b, 1, u + (ptrdiff_t)k * (w16 / 2) + j,
                        v + (ptrdiff_t)k * (w16 / 2) + j);
        }
    }
}

extern "C" void convertRGB24ToYUV420SE_dontflip_old_use_RGBToYUV(int, int width, int height, const MvxByte* source,
                                                                 MvxWord* y, MvxWord* u, MvxWord* v, int order,
                                                                 int matrix)
{
    // Differs from convertRGB24ToYUV420SE in reading the source top-down and in taking the channel
    // order and matrix from the caller. Pixels are 3 bytes, so order 0 or 2 fits.
    RgbTo420(MakeRgbLayout(source, width, height, 3, order, false), width, height, y, u, v, width, width / 2,
             RgbCoefficientsFor(matrix));
}
