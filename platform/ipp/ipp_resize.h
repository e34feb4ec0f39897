// Image resizing and the packed-to-planar 4:2:2 split, in the calling shape
// of the imaging primitives the video filters were designed around.
//
// Resize contract (callers depend on every point):
// - the source rectangle is clipped to the source image;
// - destination pixel (x, y) samples source position
//   (rect.x + x / xFactor, rect.y + y / yFactor);
// - per axis at most round(clipped rect size * factor) destination pixels
//   are written, and never more than the destination size; nothing outside
//   that block is touched, so callers may pad around it beforehand.
#pragma once

#include <cstdint>

typedef uint8_t Ipp8u;
typedef uint16_t Ipp16u;

struct IppiSize {
    int width;
    int height;
};

struct IppiRect {
    int x;
    int y;
    int width;
    int height;
};

typedef int IppStatus;
enum : IppStatus {
    ippStsNoErr = 0,
    ippStsNullPtrErr = -8,
    ippStsSizeErr = -6,
    ippStsResizeFactorErr = -59,
    ippStsInterpolationErr = -22,
    // The clipped source rectangle is empty or yields no destination pixel.
    ippStsNoOperation = 1,
};

enum {
    IPPI_INTER_NN = 1,
    IPPI_INTER_LINEAR = 2,
    IPPI_INTER_CUBIC = 4,
    // Area average when reducing; linear when enlarging.
    IPPI_INTER_SUPER = 8,
};

// Steps (pitches) are in bytes.
IppStatus ippiResize_8u_C1R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst, int dstStep,
                            IppiSize dstRoiSize, double xFactor, double yFactor, int interpolation);
IppStatus ippiResize_8u_C3R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst, int dstStep,
                            IppiSize dstRoiSize, double xFactor, double yFactor, int interpolation);
IppStatus ippiResize_16u_C1R(const Ipp16u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp16u* pDst,
                             int dstStep, IppiSize dstRoiSize, double xFactor, double yFactor, int interpolation);

// Packed Y0 U Y1 V into three planes: Y full width, U and V half width,
// all roiSize.height rows. roiSize.width must be even.
IppStatus ippiYCbCr422ToYCbCr422_8u_C2P3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst[3], int dstStep[3],
                                          IppiSize roiSize);
