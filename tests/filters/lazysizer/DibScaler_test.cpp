// The DIB scaler: every ratio class and depth equals a nearest-neighbour
// model (growing takes source floor(i * s / d), shrinking ceil(i * s / d)),
// mode 1 centres without scaling, and depths that differ draw nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DibScaler.h"

namespace {

// f.data points into the heap buffer of bytes, so the vector must not be resized. Moving a Frame
// takes the buffer along and keeps the pointer valid, but a copy's f would still point at the
// source's bytes.
struct Frame {
    Frame(int w, int h, int bits, uint8_t fill = 0) : bytes(static_cast<size_t>(DibPitch(w, bits)) * h, fill)
    {
        f.data = bytes.data();
        f.width = w;
        f.height = h;
        f.bits = bits;
    }
    std::vector<uint8_t> bytes;
    DibFrame f;
};

Frame Pattern(int w, int h, int bits)
{
    Frame p(w, h, bits);
    // Neighbouring bytes differ by 13 or 14 modulo 256 (byte 4 is 52, byte 5 is 66), so a pixel
    // taken one place off shows up.
    for (size_t i = 0; i < p.bytes.size(); ++i)
        p.bytes[i] = static_cast<uint8_t>(i * 13 + i / 5);
    return p;
}

// Works on one axis at a time. From 10 to 17, output 16 reads 160 / 17 = 9, the last source pixel.
// From 17 to 10, output 1 reads (17 + 9) / 10 = 2, where rounding down would give 1.
int ModelIndex(int i, int s, int d)
{
    return d >= s ? i * s / d : (i * s + d - 1) / d;
}

TEST(DibScaler, WholeFrameEqualsModelAtEveryDepthAndClass)
{
    // Source width and height, then output width and height. The last row grows across while it
    // shrinks down, so the two axes must choose their rounding separately.
    const int sizes[][4] = {{16, 12, 16, 12}, {16, 12, 32, 24}, {8, 6, 32, 24},  {10, 9, 17, 13},
                            {32, 24, 16, 12}, {32, 24, 8, 6},   {17, 13, 10, 9}, {12, 10, 24, 5}};
    for (int bits : {8, 16, 24, 32})
        for (const auto& sz : sizes) {
            SCOPED_TRACE(testing::Message()
                         << bits << " bits " << sz[0] << "x" << sz[1] << " -> " << sz[2] << "x" << sz[3]);
            Frame in = Pattern(sz[0], sz[1], bits);
            Frame out(sz[2], sz[3], bits, 0xEE);
            ScaleDibFrame(in.f, out.f, 0);
            const int bpp = bits / 8;
            // Compares pixel by pixel, so padding at the end of a row is not checked.
            for (int y = 0; y < sz[3]; ++y)
                for (int x = 0; x < sz[2]; ++x) {
                    const int sx = ModelIndex(x, sz[0], sz[2]), sy = ModelIndex(y, sz[1], sz[3]);
                    ASSERT_EQ(0, std::memcmp(&out.bytes[y * DibPitch(sz[2], bits) + x * bpp],
                                             &in.bytes[sy * DibPitch(sz[0], bits) + sx * bpp], bpp))
                        << x << "," << y;
                }
        }
}

TEST(DibScaler, SixteenBitDoublingMakesBlocks)
{
    Frame in = Pattern(352, 288, 16);
    Frame out(704, 576, 16);
    ScaleDibFrame(in.f, out.f, 0);
    // Output rows are 704 * 2 = 1408 bytes and input rows 352 * 2 = 704. Row 575 and column 703
    // must read the last input row 287 and column 351.
    for (int y : {0, 1, 300, 575})
        for (int x : {0, 1, 351, 703})
            ASSERT_EQ(0, std::memcmp(&out.bytes[y * 1408 + x * 2], &in.bytes[(y / 2) * 704 + (x / 2) * 2], 2));
}

TEST(DibScaler, ModeOneCropsCentredAt24Bits)
{
    // The 16 spare columns split into 8 on each side, 8 * 3 = 24 bytes. The 5 spare rows split
    // into 3 before and 2 after, so output row 570 reads input row 573.
    Frame in = Pattern(720, 576, 24);
    Frame out(704, 571, 24, 0xEE);
    ScaleDibFrame(in.f, out.f, 1);
    // Each output row is one output pitch from 24 bytes into input row r + 3.
    for (int r : {0, 1, 570})
        ASSERT_EQ(0, std::memcmp(&out.bytes[r * 2112], &in.bytes[(r + 3) * 2160 + 24], 2112)) << r;
}

TEST(DibScaler, ModeOnePadsAndOtherModesPlaceThePicture)
{
    Frame in(4, 2, 32, 7);
    Frame out(8, 6, 32, 0xEE);
    ScaleDibFrame(in.f, out.f, 1);  // s = 2, t = 2
    EXPECT_EQ(out.bytes[1 * 32], 0);
    EXPECT_EQ(out.bytes[2 * 32 + 2 * 4], 7);
    EXPECT_EQ(out.bytes[2 * 32 + 5 * 4 + 3], 7);
    EXPECT_EQ(out.bytes[2 * 32 + 6 * 4], 0);
    // The smaller of 8 / 4 and 6 / 2 is the scale, 2, which leaves one blank row above and one
    // below.
    ScaleDibFrame(in.f, out.f, 2);  // letterbox: 8 x 4 at row 1
    EXPECT_EQ(out.bytes[0], 0);
    EXPECT_EQ(out.bytes[1 * 32], 7);
    EXPECT_EQ(out.bytes[4 * 32 + 31], 7);
    EXPECT_EQ(out.bytes[5 * 32], 0);
    Frame wide(8, 2, 8);
    for (int x = 0; x < 8; ++x)
        wide.bytes[x] = wide.bytes[8 + x] = static_cast<uint8_t>(x);
    Frame sq(4, 4, 8, 0xEE);
    // The larger of 4 / 8 and 4 / 2 is the scale, 2, so 4 output columns need only 2 source
    // columns, from (8 - 2) / 2 = 3.
    ScaleDibFrame(wide.f, sq.f, 3);  // crop: the middle 2 columns fill the output
    EXPECT_EQ(sq.bytes[0], 3);
    EXPECT_EQ(sq.bytes[3], 4);
}

TEST(DibScaler, DifferentDepthsLeaveTheOutputCleared)
{
    Frame in = Pattern(8, 8, 24);
    for (long mode : {0L, 1L, 2L, 3L}) {
        // The 0xEE fill tells a cleared output from one that was never touched.
        Frame out(16, 8, 32, 0xEE);
        ScaleDibFrame(in.f, out.f, mode);
        for (uint8_t b : out.bytes)
            ASSERT_EQ(b, 0) << mode;
    }
}

}  // namespace
