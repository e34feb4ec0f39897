// One separable resampler serves every depth and channel count: each axis
// gets a table of source taps and weights, rows are filtered horizontally
// into a float buffer, then columns vertically.
#include "ipp_resize.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The weights of destination pixel x start at x * maxTaps, and count[x] of them are used. first
// holds an index into the whole image, or -1 for cubic, where TapIndex works out the position.
struct Taps {
    std::vector<int> first;     // first source index of each destination pixel
    std::vector<int> count;     // taps of each destination pixel
    std::vector<float> weight;  // maxTaps weights per destination pixel
    int maxTaps = 1;
};

// Destination pixels an axis yields: size * factor rounded, the picture
// size the callers compute for their bars (a 576-row source at 352 / 720
// fills 282 rows, not 281).
int YieldedPixels(int size, double factor)
{
    return static_cast<int>(std::floor(size * factor + 0.5));
}

// Halfway between two pixels the distances 1.5, 0.5, 0.5, 1.5 give -0.0625, 0.5625, 0.5625,
// -0.0625, which add up to 1.
double CubicWeight(double t)
{
    // Catmull-Rom (a = -0.5): interpolating, so a 1:1 resize copies.
    const double a = -0.5;
    t = std::fabs(t);
    if (t <= 1)
        return ((a + 2) * t - (a + 3)) * t * t + 1;
    if (t < 2)
        return ((a * t - 5 * a) * t + 8 * a) * t - 4 * a;
    return 0;
}

// Taps of one axis. origin and size describe the clipped source interval.
Taps MakeTaps(int origin, int size, int outCount, double factor, int interpolation)
{
    Taps t;
    // Area averaging applies only when shrinking; at a factor of 1 or more, linear takes its
    // place.
    const bool area = interpolation == IPPI_INTER_SUPER && factor < 1.0;
    if (interpolation == IPPI_INTER_SUPER && !area)
        interpolation = IPPI_INTER_LINEAR;
    // The area bound leaves room for an interval that starts inside a pixel: at factor 0.4 a
    // destination pixel covers 2.5 source pixels and gets 3 + 1 = 4 slots.
    t.maxTaps = interpolation == IPPI_INTER_NN       ? 1
                : interpolation == IPPI_INTER_LINEAR ? 2
                : interpolation == IPPI_INTER_CUBIC  ? 4
                                                     : static_cast<int>(std::ceil(1.0 / factor)) + 1;
    t.first.resize(outCount);
    t.count.resize(outCount);
    t.weight.assign(static_cast<size_t>(outCount) * t.maxTaps, 0.0f);
    const int last = size - 1;
    auto clampIdx = [&](int i) { return std::min(std::max(i, 0), last); };
    for (int x = 0; x < outCount; ++x) {
        float* w = &t.weight[static_cast<size_t>(x) * t.maxTaps];
        // Left edges are aligned, with no half-pixel shift: at factor 2, x = 3 falls on source
        // position 1.5.
        const double p = x / factor;
        if (interpolation == IPPI_INTER_NN) {
            t.first[x] = origin + clampIdx(static_cast<int>(std::floor(p)));
            t.count[x] = 1;
            w[0] = 1.0f;
        } else if (interpolation == IPPI_INTER_LINEAR) {
            const int i = static_cast<int>(std::floor(p));
            const double f = p - i;
            // On the last pixel, or on an exact hit, one tap is enough, and no neighbour past the
            // interval is read. Otherwise position 1.5 gives pixels 1 and 2 a weight of 0.5 each.
            if (i >= last || f == 0.0) {
                t.first[x] = origin + clampIdx(i);
                t.count[x] = 1;
                w[0] = 1.0f;
            } else {
                t.first[x] = origin + i;
                t.count[x] = 2;
                w[0] = static_cast<float>(1.0 - f);
                w[1] = static_cast<float>(f);
            }
        } else if (interpolation == IPPI_INTER_CUBIC) {
            // Four taps around floor(p); near the edges they repeat the
            // border pixel, so their indices come from TapIndex, not first.
            const double f = p - std::floor(p);
            t.first[x] = -1;
            t.count[x] = 4;
            // Tap 1 is the pixel at floor(p), so the distances are f + 1, f, f - 1 and f - 2.
            for (int k = 0; k < 4; ++k)
                w[k] = static_cast<float>(CubicWeight(f - (k - 1)));
        } else {
            // Area: destination pixel x covers [x / factor, (x + 1) / factor).
            const double lo = p, hi = (x + 1) / factor;
            const int i0 = static_cast<int>(std::floor(lo));
            int n = 0;
            double sum = 0;
            // At factor 0.4, x = 1 covers [2.5, 5): pixels 2, 3 and 4 contribute 0.5, 1 and 1.
            // Divided by their sum 2.5 they weigh 0.2, 0.4 and 0.4, so a flat area keeps its
            // value.
            for (int i = i0; i < hi && n < t.maxTaps; ++i, ++n) {
                const double cover = std::min<double>(i + 1, hi) - std::max<double>(i, lo);
                w[n] = static_cast<float>(cover);
                sum += cover;
            }
            for (int k = 0; k < n; ++k)
                w[k] = static_cast<float>(w[k] / sum);
            // Coverage past the clipped edge counts for the border pixel.
            t.first[x] = origin + clampIdx(i0);
            t.count[x] = n;
            // Rounding up the pixel count can push the last interval past the edge. Five pixels at
            // factor 0.5 yield 3, and x = 2 covers [4, 6): pixel 5 does not exist, so its 0.5 is
            // added to pixel 4 and one tap remains.
            if (i0 + n - 1 > last) {
                const int keep = std::max(1, last - i0 + 1);
                for (int k = keep; k < n; ++k)
                    w[keep - 1] += w[k], w[k] = 0;
                t.count[x] = keep;
            }
        }
    }
    return t;
}

// Source index of tap k of destination pixel x.
inline int TapIndex(const Taps& t, const std::vector<int>& cubicBase, int origin, int last, int x, int k)
{
    if (t.first[x] >= 0)
        return t.first[x] + k;
    // Clamped within the clipped interval before origin is added, so cubic never reads outside the
    // rectangle: base 0 with k = 0 gives -1, which becomes the border pixel 0.
    return origin + std::min(std::max(cubicBase[x] + k - 1, 0), last);
}

// Must use the same floor(x / factor) as MakeTaps, whose cubic weights are built from the fraction
// left over.
std::vector<int> CubicBase(int outCount, double factor)
{
    std::vector<int> b(outCount);
    for (int x = 0; x < outCount; ++x)
        b[x] = static_cast<int>(std::floor(x / factor));
    return b;
}

// T is the sample type and C the number of interleaved channels. Both steps are in bytes. Source
// lines are filtered into rows, numbered from the top of the clipped rectangle, and then combined
// into destination lines.
template <typename T, int C>
IppStatus Resize(const T* pSrc, IppiSize srcSize, int srcStep, IppiRect roi, T* pDst, int dstStep, IppiSize dstSize,
                 double xf, double yf, int interpolation)
{
    if (!pSrc || !pDst)
        return ippStsNullPtrErr;
    if (srcSize.width <= 0 || srcSize.height <= 0 || dstSize.width <= 0 || dstSize.height <= 0)
        return ippStsSizeErr;
    // Written as a negation so that NaN is rejected as well.
    if (!(xf > 0) || !(yf > 0))
        return ippStsResizeFactorErr;
    if (interpolation != IPPI_INTER_NN && interpolation != IPPI_INTER_LINEAR && interpolation != IPPI_INTER_CUBIC &&
        interpolation != IPPI_INTER_SUPER)
        return ippStsInterpolationErr;
    // Clip the rectangle to the image.
    const int x0 = std::max(roi.x, 0), y0 = std::max(roi.y, 0);
    const int x1 = std::min(roi.x + roi.width, srcSize.width), y1 = std::min(roi.y + roi.height, srcSize.height);
    // The clipped corner becomes destination pixel 0: x = -2 with width 10 in a wide enough image
    // leaves pixels 0 to 7, with no gap for the two lost columns.
    if (x1 <= x0 || y1 <= y0)
        return ippStsNoOperation;
    const int sw = x1 - x0, sh = y1 - y0;
    // A smaller destination crops the result; in a larger one the pixels beyond ow and oh are left
    // untouched.
    const int ow = std::min(dstSize.width, YieldedPixels(sw, xf));
    const int oh = std::min(dstSize.height, YieldedPixels(sh, yf));
    if (ow <= 0 || oh <= 0)
        return ippStsNoOperation;

    const Taps tx = MakeTaps(x0, sw, ow, xf, interpolation);
    const Taps ty = MakeTaps(y0, sh, oh, yf, interpolation);
    const std::vector<int> bx = interpolation == IPPI_INTER_CUBIC ? CubicBase(ow, xf) : std::vector<int>();
    const std::vector<int> by = interpolation == IPPI_INTER_CUBIC ? CubicBase(oh, yf) : std::vector<int>();
    // All bits set in T, thus 255 or 65535.
    const double maxValue = static_cast<double>(static_cast<T>(~T(0)));

    // Horizontal pass of the source rows the vertical taps use.
    thread_local std::vector<float> rows;
    // The buffer belongs to the thread and keeps its capacity between calls, so a run of equal
    // frames does not allocate it anew.
    rows.assign(static_cast<size_t>(sh) * ow * C, 0.0f);
    // Marks the lines some vertical tap reads. With nearest neighbour at factor 0.25 only one line
    // in four is filtered.
    std::vector<char> needed(sh, 0);
    for (int y = 0; y < oh; ++y)
        for (int k = 0; k < ty.count[y]; ++k)
            needed[TapIndex(ty, by, y0, sh - 1, y, k) - y0] = 1;
    for (int r = 0; r < sh; ++r) {
        if (!needed[r])
            continue;
        // The step counts bytes, so the line address is computed on a byte pointer before it is
        // cast back to T.
        const T* s = reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(pSrc) +
                                                static_cast<ptrdiff_t>(y0 + r) * srcStep);
        float* o = &rows[static_cast<size_t>(r) * ow * C];
        for (int x = 0; x < ow; ++x) {
            const float* w = &tx.weight[static_cast<size_t>(x) * tx.maxTaps];
            for (int c = 0; c < C; ++c) {
                float acc = 0;
                for (int k = 0; k < tx.count[x]; ++k)
                    acc += w[k] * s[TapIndex(tx, bx, x0, sw - 1, x, k) * C + c];
                o[x * C + c] = acc;
            }
        }
    }
    // Vertical pass, rounded and saturated.
    for (int y = 0; y < oh; ++y) {
        T* d = reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(pDst) + static_cast<ptrdiff_t>(y) * dstStep);
        const float* w = &ty.weight[static_cast<size_t>(y) * ty.maxTaps];
        // Channels need no separate loop here, since each value is combined only with those at the
        // same position in other lines.
        for (int i = 0; i < ow * C; ++i) {
            double acc = 0;
            for (int k = 0; k < ty.count[y]; ++k)
                acc += w[k] * rows[static_cast<size_t>(TapIndex(ty, by, y0, sh - 1, y, k) - y0) * ow * C + i];
            // Cubic weights can be negative, so a sum may leave the range of T: -3.2 is stored as
            // 0, and 260 in 8 bits as 255.
            d[i] = static_cast<T>(std::min(std::max(std::floor(acc + 0.5), 0.0), maxValue));
        }
    }
    return ippStsNoErr;
}

}  // namespace

IppStatus ippiResize_8u_C1R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst, int dstStep,
                            IppiSize dstRoiSize, double xFactor, double yFactor, int interpolation)
{
    return Resize<Ipp8u, 1>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoiSize, xFactor, yFactor, interpolation);
}

IppStatus ippiResize_8u_C3R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst, int dstStep,
                            IppiSize dstRoiSize, double xFactor, double yFactor, int interpolation)
{
    return Resize<Ipp8u, 3>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoiSize, xFactor, yFactor, interpolation);
}

// srcStep and dstStep stay in bytes for 16-bit samples too.
IppStatus ippiResize_16u_C1R(const Ipp16u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp16u* pDst,
                             int dstStep, IppiSize dstRoiSize, double xFactor, double yFactor, int interpolation)
{
    return Resize<Ipp16u, 1>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoiSize, xFactor, yFactor,
                             interpolation);
}
