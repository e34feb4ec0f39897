// Resizing of YUV420SE pictures: the integer crop kernel for the common
// 720-wide cases, the SVCD letterbox and the general bilinear path.
#include "YuvResize.h"

#include <algorithm>

#include "DebugTrace.h"
#include "ipp_resize.h"

namespace {

const int kSvcdMode = 0x1000;

void Fill(MvxWord* p, size_t count, MvxWord value)
{
    std::fill(p, p + count, value);
}

// One row of the crop kernel: a copy, or with halving the 1-2-1 mean of
// every even column and its neighbours; the first output of a row takes
// 'first' as its left neighbour.
void CropRow(const MvxWord* s, int from, int to, int halve, MvxWord first, MvxWord* d)
{
    if (!halve) {
        std::copy(s + from, s + to, d);
        return;
    }
    for (int x = from; x < to; x += 2) {
        const int p = x == from ? first : s[x - 1];
        *d++ = (MvxWord)((s[x + 1] + 2 * s[x] + p) >> 2);
    }
}

// a = 720 source columns, b source rows, c x d the destination.
void CropKernel(int a, int b, int c, int d, const MvxWord* const src[3], MvxWord* const dst[3])
{
    const int f = (double)a / c > 1.5 ? 2 : 1;
    const int v = (double)b / d > 1.49 ? 2 : 1;
    const int sw = a / f;
    const int cropX = std::max(0, (sw - c) / 2);
    const int hh = b / v;
    const int cropY = std::max(0, (hh - d) / 2);
    const int padY = std::max(0, (d - hh) / 2);
    // An odd height difference would give one row more than fits below the
    // top band.
    const int rows = std::min(hh - 2 * cropY, d - padY);
    const int srcX = cropX * f, srcXEnd = f * (cropX + c);
    const int chromaPad = padY / 2, chromaRows = rows / 2;

    // Bands stay from an earlier call with this geometry when the first
    // chroma sample still holds their value.
    if (padY > 0 && dst[1][0] != 127) {
        Fill(dst[0], (size_t)padY * c, 0);
        Fill(dst[0] + (size_t)(padY + rows) * c, (size_t)std::max(0, std::min(padY, d - padY - rows)) * c, 0);
        const int cw = c / 2, ch = d / 2;
        for (int p = 1; p <= 2; ++p) {
            Fill(dst[p], (size_t)chromaPad * cw, 127);
            const int bottom = chromaPad + chromaRows;
            Fill(dst[p] + (size_t)bottom * cw, (size_t)std::max(0, std::min(chromaPad, ch - bottom)) * cw, 127);
        }
    }
    for (int r = 0; r < rows; ++r)
        CropRow(src[0] + (size_t)v * (cropY + r) * a, srcX, srcXEnd, f == 2, 0, dst[0] + (size_t)(padY + r) * c);
    for (int p = 1; p <= 2; ++p)
        for (int r = 0; r < chromaRows; ++r)
            CropRow(src[p] + (size_t)((v * cropY) / 2 + v * r) * (a / 2), srcX / 2, srcXEnd / 2, f == 2, 127,
                    dst[p] + (size_t)(chromaPad + r) * (c / 2));
}

// The luma plane, then both chroma planes with every size halved.
void BilinearPlanes(int sw, int sh, IppiRect roi, int regionW, int regionH, const MvxWord* const src[3],
                    MvxWord* const dst[3], int dstStride, double xf, double yf)
{
    ippiResize_16u_C1R(src[0], {sw, sh}, 2 * sw, roi, dst[0], 2 * dstStride, {regionW, regionH}, xf, yf,
                       IPPI_INTER_LINEAR);
    const IppiRect half = {roi.x / 2, roi.y / 2, roi.width / 2, roi.height / 2};
    for (int p = 1; p <= 2; ++p)
        ippiResize_16u_C1R(src[p], {sw / 2, sh / 2}, sw, half, dst[p], dstStride, {regionW / 2, regionH / 2}, xf, yf,
                           IPPI_INTER_LINEAR);
}

}  // namespace

extern "C" void qorvResizeYUV(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                              const MvxWord* const source[3], MvxWord* const destination[3], int mode)
{
    const double xf = (double)destinationWidth / sourceWidth;
    const double yf = (double)destinationHeight / sourceHeight;
    if (sourceWidth == 720 && (destinationWidth == 352 || destinationWidth == 704)) {
        DbgLog((LOG_TRACE, 1, "Resize with crop 720-704-352"));
        CropKernel(720, sourceHeight, destinationWidth, destinationHeight, source, destination);
        return;
    }
    if ((mode & kSvcdMode) && sourceWidth == 720 && destinationWidth == 480) {
        DbgLog((LOG_TRACE, 1, "Resize with crop SVCD 720-480"));
        const size_t luma = (size_t)destinationHeight * 480;
        Fill(destination[0], luma, 0);
        Fill(destination[1], luma / 4, 128);
        Fill(destination[2], luma / 4, 128);
        // The picture starts 56 rows down. The caller's pointers stay as they
        // are (the next picture must not start lower still), and the region
        // ends with the destination on shorter pictures.
        MvxWord* const moved[3] = {destination[0] + 56 * 480, destination[1] + 28 * 240, destination[2] + 28 * 240};
        const int regionH = std::max(0, std::min(480, destinationHeight - 56));
        if (regionH > 0)
            BilinearPlanes(sourceWidth, sourceHeight, {56, 0, 608, sourceHeight}, 480, regionH, source, moved, 480, 0.8,
                           0.8);
        return;
    }
    BilinearPlanes(sourceWidth, sourceHeight, {0, 0, sourceWidth, sourceHeight}, destinationWidth, destinationHeight,
                   source, destination, destinationWidth, xf, yf);
}
