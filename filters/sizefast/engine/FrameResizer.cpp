#include "FrameResizer.h"

#include <cstring>

#include <ipp_resize.h>

namespace {

constexpr uint8_t kLumaBlack = 0;
constexpr uint8_t kChromaNeutral = 127;

// Bars above and below only (offset a whole number of rows): clear the top
// bar and the bottom bar plus `extra` bytes above it; otherwise the whole plane.
void ClearBars(uint8_t* plane, size_t planeBytes, int offset, int pitch, int extra, uint8_t value)
{
    if (offset == 0)
        return;
    if (offset % pitch == 0) {
        const size_t top = static_cast<size_t>(offset);
        const size_t bottom = top + static_cast<size_t>(extra);
        std::memset(plane, value, top < planeBytes ? top : planeBytes);
        std::memset(plane + (bottom < planeBytes ? planeBytes - bottom : 0), value,
                    bottom < planeBytes ? bottom : planeBytes);
    } else {
        std::memset(plane, value, planeBytes);
    }
}

}  // namespace

int RgbPitch(int width)
{
    return (width * 24 + 31) / 32 * 4;
}

size_t Yuy2ConversionBytes(int inWidth, int inHeight)
{
    return static_cast<size_t>(inWidth) * inHeight + 2 * static_cast<size_t>(inWidth / 2) * inHeight;
}

void ResizePlanarFrame(const uint8_t* in, uint8_t* out, uint8_t* conversion, const FrameResizeParams& p)
{
    const int iw = p.inWidth, ih = p.inHeight;
    const uint8_t* srcY = in;
    const uint8_t* srcC[2] = {in + iw * ih, in + iw * ih + (iw / 2) * ih / 2};
    int chromaSrcHeight = ih / 2;
    if (p.yuy2Input) {
        Ipp8u* planes[3] = {conversion, conversion + iw * ih, conversion + static_cast<int>(iw * 1.5 * ih)};
        int steps[3] = {iw, iw / 2, iw / 2};
        ippiYCbCr422ToYCbCr422_8u_C2P3R(in, iw * 2, planes, steps, {iw, ih});
        srcY = planes[0];
        srcC[0] = planes[1];
        srcC[1] = planes[2];
        chromaSrcHeight = ih;
    }

    const ResizeGeometry g = ComputeResizeGeometry(iw, ih, p.outWidth, p.outHeight, p.outStride, p.mode);
    const int stride = p.outStride, cstride = p.outStride / 2;
    // Each chroma plane gets at most outHeight / 2 rows: with an odd height
    // a rounded-up row would spill into the next plane.
    const int chromaRows = p.outHeight / 2;
    uint8_t* dstY = out;
    uint8_t* dstC[2] = {out + stride * p.outHeight, out + stride * p.outHeight + cstride * p.outHeight / 2};
    const size_t lumaBytes = static_cast<size_t>(stride) * p.outHeight;
    const size_t chromaBytes = static_cast<size_t>(cstride) * chromaRows;

    ClearBars(dstY, lumaBytes, g.lumaOffset, stride, 0, kLumaBlack);
    ippiResize_8u_C1R(srcY, {iw, ih}, iw, {g.lumaCropX, g.lumaCropY, iw, ih}, dstY + g.lumaOffset, stride,
                      {p.outWidth, p.outHeight}, g.sx, g.sy, p.interpolation);

    const int chromaCropY = p.yuy2Input ? g.lumaCropY : g.chromaCropY;
    const double chromaSy = p.yuy2Input ? g.sy / 2 : g.sy;
    for (int plane = 0; plane < 2; ++plane) {
        uint8_t* dst = dstC[p.chromaSwap ? 1 - plane : plane];
        ClearBars(dst, chromaBytes, g.chromaOffset, stride, cstride, kChromaNeutral);
        ippiResize_8u_C1R(srcC[plane], {iw / 2, chromaSrcHeight}, iw / 2,
                          {g.chromaCropX, chromaCropY, iw / 2, chromaSrcHeight}, dst + g.chromaOffset, cstride,
                          {p.outWidth / 2, chromaRows}, g.sx, chromaSy, p.interpolation);
    }
}

void ResizeRgbFrame(const uint8_t* in, uint8_t* out, const FrameResizeParams& p)
{
    const ResizeGeometry g = ComputeResizeGeometry(p.inWidth, p.inHeight, p.outWidth, p.outHeight, p.outStride, p.mode);
    // The offset counts whole rows of the stride and pixels into a row;
    // DIB rows are padded, so each part goes by its own unit. Bars of an
    // RGB frame are left as the buffer held them.
    const int outPitch = RgbPitch(p.outStride);
    const size_t offset = static_cast<size_t>(g.lumaOffset / p.outStride) * outPitch + 3 * (g.lumaOffset % p.outStride);
    ippiResize_8u_C3R(in, {p.inWidth, p.inHeight}, RgbPitch(p.inWidth),
                      {g.lumaCropX, g.lumaCropY, p.inWidth, p.inHeight}, out + offset, outPitch,
                      {p.outWidth, p.outHeight}, g.sx, g.sy, p.interpolation);
}
