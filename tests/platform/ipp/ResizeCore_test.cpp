// The resize subset: nearest neighbour matches an exact model, linear stays
// within one step of a double model, the rectangle is clipped and nothing
// past the block the rectangle yields is written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <ipp_resize.h>

namespace {

// Fills destinations before a resize, so that a write outside the expected block shows up as a
// changed byte.
constexpr uint8_t kGuard = 0xA5;

// Repeatable test bytes: steps of 37 with an extra 11 after every seventh byte, so neighbours
// differ and a sample taken one off shows. Byte 0 is 0, byte 1 is 37, and byte 7 is (259 + 11) &
// 0xFF = 14.
std::vector<uint8_t> Pattern(int w, int h, int channels)
{
    std::vector<uint8_t> v(static_cast<size_t>(w) * h * channels);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<uint8_t>((i * 37 + (i / 7) * 11) & 0xFF);
    return v;
}

// The factors are given apart from the destination size, which only caps the output: a block
// smaller than dw x dh is legal.
struct Case {
    int sw, sh;    // source image
    IppiRect roi;  // may stick out of the image
    int dw, dh;    // destination size
    double sx, sy;
};

const Case kCases[] = {
    {64, 48, {0, 0, 64, 48}, 32, 24, 0.5, 0.5},
    {64, 48, {0, 0, 64, 48}, 128, 96, 2.0, 2.0},
    {720, 576, {8, 0, 720, 576}, 352, 288, 0.5, 0.5},                  // crop x 8: 712 columns yield 356, capped at 352
    {720, 576, {0, 0, 720, 576}, 352, 288, 352.0 / 720, 352.0 / 720},  // 281.6 rows fill 282
    {40, 30, {3, 5, 40, 30}, 60, 40, 1.5, 1.25},                       // clipped to 37 x 25
    {48, 36, {0, 0, 48, 36}, 47, 36, 47.0 / 48, 1.0},                  // factor not exact in binary
};

// Output length along one axis: the clipped source length times the factor, rounded half up, then
// capped. 37 columns at 1.5 make 55.5 and so 56; 25 rows at 1.25 make 31.25 and so 31.
int Expected(int clipped, double f, int cap)
{
    return std::min(cap, static_cast<int>(std::floor(clipped * f + 0.5)));
}

// Checks every byte of an oversized buffer: inside the expected block it must equal the model's
// source byte, elsewhere it must still be the guard.
TEST(IppResize, NearestMatchesModelAndStaysInsideItsBlock)
{
    for (const Case& c : kCases) {
        for (int channels : {1, 3}) {
            SCOPED_TRACE(testing::Message()
                         << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << " C" << channels);
            const auto src = Pattern(c.sw, c.sh, channels);
            // The 16 spare bytes in each row catch writes past the right edge, and the two extra
            // rows below catch writes past the bottom.
            const int pitch = c.dw * channels + 16;  // guard columns right of the destination
            std::vector<uint8_t> dst(static_cast<size_t>(pitch) * (c.dh + 2), kGuard);
            const IppStatus st = channels == 1
                                     ? ippiResize_8u_C1R(src.data(), {c.sw, c.sh}, c.sw, c.roi, dst.data(), pitch,
                                                         {c.dw, c.dh}, c.sx, c.sy, IPPI_INTER_NN)
                                     : ippiResize_8u_C3R(src.data(), {c.sw, c.sh}, c.sw * 3, c.roi, dst.data(), pitch,
                                                         {c.dw, c.dh}, c.sx, c.sy, IPPI_INTER_NN);
            ASSERT_EQ(st, ippStsNoErr);
            // Clips the rectangle to the image. For {3, 5, 40, 30} in a 40 x 30 image the origin
            // stays 3, 5 and the size becomes 37 x 25.
            const int x0 = std::max(c.roi.x, 0), y0 = std::max(c.roi.y, 0);
            const int cw = std::min(c.roi.x + c.roi.width, c.sw) - x0, ch = std::min(c.roi.y + c.roi.height, c.sh) - y0;
            const int ow = Expected(cw, c.sx, c.dw), oh = Expected(ch, c.sy, c.dh);
            for (int y = 0; y < c.dh + 2; ++y)
                for (int x = 0; x < pitch; ++x) {
                    const uint8_t got = dst[static_cast<size_t>(y) * pitch + x];
                    const int px = x / channels, ch_ = x % channels;
                    // x counts bytes, not pixels, hence the factor of channels on the width.
                    if (y < oh && x < ow * channels) {
                        // Maps back by dividing by the factor and rounding down, from the clipped
                        // corner. At factor 1.5, output column 55 gives 36.67 and so column 36,
                        // the last of 37. The clamp keeps the index inside the rectangle.
                        const int sxi = x0 + std::min(cw - 1, static_cast<int>(std::floor(px / c.sx)));
                        const int syi = y0 + std::min(ch - 1, static_cast<int>(std::floor(y / c.sy)));
                        ASSERT_EQ(got, src[(static_cast<size_t>(syi) * c.sw + sxi) * channels + ch_]) << x << "," << y;
                    } else {
                        ASSERT_EQ(got, kGuard) << "written outside the block at " << x << "," << y;
                    }
                }
        }
    }
}

// Bilinear value at fx, fy, measured from the clipped corner. Neighbours past the rectangle repeat
// its edge pixel, even where the image has more pixels there. At factor 2, output column 127 of
// the 64-wide case maps to 63.5, and its right neighbour 64 is held at 63.
double LinearModel(const std::vector<uint8_t>& s, int w, int x0, int y0, int cw, int ch, double fx, double fy)
{
    auto at = [&](int x, int y) {
        x = std::min(std::max(x, 0), cw - 1);
        y = std::min(std::max(y, 0), ch - 1);
        return static_cast<double>(s[static_cast<size_t>(y0 + y) * w + x0 + x]);
    };
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const double ax = fx - ix, ay = fy - iy;
    return (1 - ay) * ((1 - ax) * at(ix, iy) + ax * at(ix + 1, iy)) +
           ay * ((1 - ax) * at(ix, iy + 1) + ax * at(ix + 1, iy + 1));
}

// The model stays in double while the result is whole bytes, so one level of difference is
// allowed.
TEST(IppResize, LinearWithinOneOfDoubleModel)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        const auto src = Pattern(c.sw, c.sh, 1);
        std::vector<uint8_t> dst(static_cast<size_t>(c.dw) * c.dh, kGuard);
        ASSERT_EQ(ippiResize_8u_C1R(src.data(), {c.sw, c.sh}, c.sw, c.roi, dst.data(), c.dw, {c.dw, c.dh}, c.sx, c.sy,
                                    IPPI_INTER_LINEAR),
                  ippStsNoErr);
        const int x0 = std::max(c.roi.x, 0), y0 = std::max(c.roi.y, 0);
        const int cw = std::min(c.roi.x + c.roi.width, c.sw) - x0, ch = std::min(c.roi.y + c.roi.height, c.sh) - y0;
        const int ow = Expected(cw, c.sx, c.dw), oh = Expected(ch, c.sy, c.dh);
        for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x) {
                // No half-pixel shift is added: output 0 sits on source 0. At factor 0.5 the
                // positions are therefore even source pixels with no blending, and at factor 2
                // output 1 is the mean of pixels 0 and 1.
                const double m = LinearModel(src, c.sw, x0, y0, cw, ch, x / c.sx, y / c.sy);
                ASSERT_NEAR(dst[static_cast<size_t>(y) * c.dw + x], m, 1.0) << x << "," << y;
            }
    }
}

// At factor 1 each mode must give back the source exactly. Halving is checked for the super mode
// alone, where each output is the mean of a 2 x 2 block.
TEST(IppResize, EveryModeCopiesAtUnitFactorAndAveragesWhenHalving)
{
    const auto src = Pattern(16, 8, 1);
    for (int mode : {IPPI_INTER_NN, IPPI_INTER_LINEAR, IPPI_INTER_CUBIC, IPPI_INTER_SUPER}) {
        std::vector<uint8_t> dst(16 * 8, 0);
        ASSERT_EQ(ippiResize_8u_C1R(src.data(), {16, 8}, 16, {0, 0, 16, 8}, dst.data(), 16, {16, 8}, 1.0, 1.0, mode),
                  ippStsNoErr);
        EXPECT_EQ(dst, src) << "mode " << mode;
    }
    std::vector<uint8_t> half(8 * 4, 0);
    ippiResize_8u_C1R(src.data(), {16, 8}, 16, {0, 0, 16, 8}, half.data(), 8, {8, 4}, 0.5, 0.5, IPPI_INTER_SUPER);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const int sum = src[(2 * y) * 16 + 2 * x] + src[(2 * y) * 16 + 2 * x + 1] + src[(2 * y + 1) * 16 + 2 * x] +
                            src[(2 * y + 1) * 16 + 2 * x + 1];
            // A mean can end in .5, as with a sum of 10 giving 2.5, and rounding either way is
            // then exactly 0.5 off. The tiny extra keeps that case from failing on double
            // arithmetic.
            EXPECT_NEAR(half[y * 8 + x], sum / 4.0, 0.5 + 1e-9);
        }
}

TEST(IppResize, SixteenBitAndRefusals)
{
    std::vector<uint16_t> src = {0, 1000, 65535, 30000};
    std::vector<uint16_t> dst(16, 7);
    // Steps are in bytes: two 16-bit pixels make 4, four make 8.
    ASSERT_EQ(ippiResize_16u_C1R(src.data(), {2, 2}, 4, {0, 0, 2, 2}, dst.data(), 8, {4, 4}, 2.0, 2.0, IPPI_INTER_NN),
              ippStsNoErr);
    EXPECT_EQ(dst[0], 0);
    // Column 3 at factor 2 maps back to floor(1.5) = 1 of the first row; index 15 is column 3, row
    // 3, so source pixel 1, 1.
    EXPECT_EQ(dst[3], 1000);
    EXPECT_EQ(dst[15], 30000);
    uint8_t b[4] = {};
    // The rectangle starts outside the 2 x 2 image, so nothing is left after clipping. That has
    // its own status, apart from the bad mode and the null pointer below.
    EXPECT_EQ(ippiResize_8u_C1R(b, {2, 2}, 2, {5, 5, 2, 2}, b, 2, {2, 2}, 1, 1, IPPI_INTER_NN), ippStsNoOperation);
    EXPECT_EQ(ippiResize_8u_C1R(b, {2, 2}, 2, {0, 0, 2, 2}, b, 2, {2, 2}, 1, 1, 3), ippStsInterpolationErr);
    EXPECT_EQ(ippiResize_8u_C1R(nullptr, {2, 2}, 2, {0, 0, 2, 2}, b, 2, {2, 2}, 1, 1, 1), ippStsNullPtrErr);
}

TEST(IppResize, Yuy2SplitsIntoPlanes)
{
    // Two pixels share four bytes in the order Y, U, Y, V. Four pixels therefore give four luma
    // bytes but only two of each chroma, which is why the chroma steps are 2.
    const uint8_t packed[8] = {10, 20, 11, 30, 12, 21, 13, 31};
    uint8_t y[4], u[2], v[2];
    Ipp8u* planes[3] = {y, u, v};
    int steps[3] = {4, 2, 2};
    ASSERT_EQ(ippiYCbCr422ToYCbCr422_8u_C2P3R(packed, 8, planes, steps, {4, 1}), ippStsNoErr);
    EXPECT_EQ(std::vector<uint8_t>(y, y + 4), (std::vector<uint8_t>{10, 11, 12, 13}));
    EXPECT_EQ(std::vector<uint8_t>(u, u + 2), (std::vector<uint8_t>{20, 21}));
    EXPECT_EQ(std::vector<uint8_t>(v, v + 2), (std::vector<uint8_t>{30, 31}));
}

}  // namespace
