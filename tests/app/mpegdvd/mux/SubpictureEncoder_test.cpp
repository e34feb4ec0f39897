#include "MpegDvdTestUtil.h"
#include "MuxTestUtil.h"

#include "support/GuardedBuffer.h"

#include "BitWriter.h"
#include "LogCallback.h"
#include "SubpictureEncoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace qorv;
using namespace mpegdvdtest;

namespace {

std::vector<u8> bytes(std::initializer_list<int> v)
{
    std::vector<u8> out;
    for (int b : v)
        out.push_back(u8(b));
    return out;
}

void writeText(const std::string& path, const std::string& header, const std::vector<u8>& raster)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite(header.data(), 1, header.size(), f);
    if (!raster.empty())
        std::fwrite(raster.data(), 1, raster.size(), f);
    std::fclose(f);
}

}  // namespace

TEST(BitWriter, WritesMostSignificantBitFirstAndRefusesToPassItsLimit)
{
    mvxtest::GuardedBuffer buffer(2);
    BitWriter w(buffer.data(), 2);
    EXPECT_TRUE(w.write(0x5, 3));  // 101
    EXPECT_TRUE(w.write(0x1, 2));  // 01
    EXPECT_EQ(0, w.size());
    w.align();
    EXPECT_EQ(1, w.size());
    EXPECT_EQ(0xA8, buffer.data()[0]);
    EXPECT_TRUE(w.write(0xFF, 8));
    EXPECT_FALSE(w.write(1, 1));  // would reach past the second byte
    EXPECT_EQ(2, w.size());
}

TEST(SubpictureEncoder, EmptyBitmapGivesTheSmallestUnit)
{
    std::vector<u8> bitmap(720 * 480, 0);
    std::vector<u8> unit(kSpuBufferSize, 0xEE);
    LogCallback log(&LogCapture::fn);
    LogCapture capture;
    const int size = spuencode(unit.data(), int(unit.size()), bitmap.data(), 720, 480, 0, 0, &log);
    ASSERT_EQ(1188, size);
    EXPECT_EQ(bytes({0x04, 0xA4, 0x04, 0x8C}), std::vector<u8>(unit.begin(), unit.begin() + 4));
    // Each row is one end-of-row code of 16 zero bits; the gap is zero too.
    for (int i = 4; i < 1164; ++i)
        ASSERT_EQ(0, unit[size_t(i)]) << "byte " << i;
    EXPECT_EQ(bytes({0x00, 0x00, 0x04, 0x8C, 0x03, 0x80, 0xFB, 0x04, 0x00, 0x00, 0x05, 0x00,
                     0x02, 0xCF, 0x00, 0x21, 0xDF, 0x06, 0x00, 0x04, 0x02, 0xAC, 0x00, 0xFF}),
              std::vector<u8>(unit.begin() + 1164, unit.begin() + 1188));
    EXPECT_EQ(0, unit[1188]);  // the rest of the buffer is cleared
    EXPECT_EQ(3, LogCapture::find("dcsqstart = 1164"));
    std::vector<u8> codes;
    ASSERT_TRUE(decodeUnit(unit.data(), size, 720, 480, codes));
    EXPECT_EQ(bitmap, codes);
}

TEST(SubpictureEncoder, RunLengthCodes)
{
    // A run of n pixels of code 1, then one pixel of code 2 that ends the
    // row (the end-of-row code: fourteen 0 bits and the code).
    struct Case {
        int n;
        std::vector<u8> coded;
    };
    const Case kCases[] = {
        {1, bytes({0x50, 0x00, 0x20})},                // 01 01 (4 bits)
        {3, bytes({0xD0, 0x00, 0x20})},                // 11 01
        {4, bytes({0x11, 0x00, 0x02})},                // 00 0100 01 (8 bits)
        {15, bytes({0x3D, 0x00, 0x02})},               // 00 1111 01
        {16, bytes({0x04, 0x10, 0x00, 0x20})},         // 0000 010000 01 (12 bits)
        {63, bytes({0x0F, 0xD0, 0x00, 0x20})},         // 0000 111111 01
        {64, bytes({0x01, 0x01, 0x00, 0x02})},         // 000000 01000000 01 (16 bits)
        {255, bytes({0x03, 0xFD, 0x00, 0x02})},        // 000000 11111111 01
        {256, bytes({0x03, 0xFD, 0x50, 0x00, 0x20})},  // 255, then a run of 1
    };
    for (const Case& c : kCases) {
        std::vector<u8> row(size_t(c.n) + 1, 0x40);
        row.back() = 0x80;
        std::vector<u8> out(64, 0);
        const int size = encodeSubpicture(out.data(), int(out.size()), row.data(), c.n + 1, 1, 0, 0, nullptr);
        EXPECT_EQ(c.coded, std::vector<u8>(out.begin(), out.begin() + size)) << "run of " << c.n;
    }
    // A run that reaches the end of the row is the end-of-row code whatever
    // its length; only bits 7-6 of a pixel count.
    std::vector<u8> row(300, 0xFF);
    std::vector<u8> out(8, 0);
    ASSERT_EQ(2, encodeSubpicture(out.data(), 8, row.data(), 300, 1, 0, 0, nullptr));
    EXPECT_EQ(bytes({0x00, 0x03}), std::vector<u8>(out.begin(), out.begin() + 2));
}

TEST(SubpictureEncoder, LongRowsAreWarnedAboutAndTheBufferLimitHolds)
{
    std::vector<u8> row(720);
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = (i & 1) ? 0xC0 : 0x40;
    std::vector<u8> out(1000);
    LogCallback log(&LogCapture::fn);
    LogCapture capture;
    // 719 runs of 4 bits and the end-of-row code: 2892 bits, 362 bytes.
    EXPECT_EQ(362, encodeSubpicture(out.data(), int(out.size()), row.data(), 720, 1, 0, 0, &log));
    EXPECT_EQ(1, LogCapture::find("encodeSubpicture, Line 0 : coded data is 362 bytes long but only 180 byte "
                                  "(1440bit) are allowed."));
    // The coder stops at its limit instead of writing past it.
    mvxtest::GuardedBuffer small(100);
    EXPECT_LE(encodeSubpicture(small.data(), small.length(), row.data(), 720, 1, 0, 0, nullptr), 100);
    // A unit that leaves no room for its control sequence is refused.
    std::vector<u8> bitmap(720 * 480);
    for (size_t i = 0; i < bitmap.size(); ++i)
        bitmap[i] = (i & 1) ? 0xC0 : 0x40;
    std::vector<u8> unit(kSpuBufferSize);
    EXPECT_EQ(0, spuencode(unit.data(), int(unit.size()), bitmap.data(), 720, 480, 0, 0, &log));
    EXPECT_EQ(2, LogCapture::find("spubuffer too small"));
    EXPECT_EQ(0, spuencode(unit.data(), 50, bitmap.data(), 720, 480, 0, 0, nullptr));
    EXPECT_EQ(0, spuencode(unit.data(), int(unit.size()), bitmap.data(), -720, 480, 0, 0, nullptr));
    EXPECT_EQ(0, spuencode(unit.data(), int(unit.size()), bitmap.data(), 720, 0, 0, 0, nullptr));
}

TEST(SubpictureEncoder, CreatespuPaintsTheClippedRectangles)
{
    const std::vector<DvdMenuButton> rects = {
        makeButton(10, 20, 100, 40, 0x80),     // columns 10-99, rows 20-40
        makeButton(300, 100, 300, 200, 0xC0),  // x0 = x1: nothing
        makeButton(650, 460, 900, 700, 0x40),  // clipped: columns 650-718, rows 460-479
        makeButton(-5, -5, 3, 2, 0xC0),        // clipped at the top left
    };
    std::vector<u8> unit(kSpuBufferSize);
    const int size = createspu(unit.data(), int(unit.size()), rects, 720, 480, nullptr);
    ASSERT_GT(size, 0);
    // The bitmap grows to the largest y1 (700): the unit is decoded at that size.
    std::vector<u8> codes;
    ASSERT_TRUE(decodeUnit(unit.data(), size, 720, 700, codes));
    auto at = [&](int x, int y) { return int(codes[size_t(y) * 720 + size_t(x)]); };
    EXPECT_EQ(2, at(10, 20));
    EXPECT_EQ(2, at(99, 40));
    EXPECT_EQ(0, at(100, 40));
    EXPECT_EQ(0, at(50, 41));
    EXPECT_EQ(0, at(300, 150));
    EXPECT_EQ(1, at(718, 699));
    EXPECT_EQ(0, at(719, 699));
    EXPECT_EQ(1, at(650, 460));
    EXPECT_EQ(3, at(0, 0));
    EXPECT_EQ(3, at(2, 2));
    EXPECT_EQ(0, at(3, 2));
    int painted = 0;
    for (u8 c : codes)
        painted += c != 0;
    EXPECT_EQ(90 * 21 + 69 * 240 + 3 * 3, painted);

    std::vector<DvdMenuButton> eleven(11, makeButton(0, 0, 10, 10, 0x80));
    EXPECT_EQ(0, createspu(unit.data(), int(unit.size()), eleven, 720, 480, nullptr));
    EXPECT_EQ(0, createspu(unit.data(), int(unit.size()), {}, 720, 480, nullptr));
    eleven.resize(10);
    EXPECT_GT(createspu(unit.data(), int(unit.size()), eleven, 720, 480, nullptr), 0);
}

TEST(SubpictureEncoder, ReadspuReadsBinaryPgmAndNeverPastItsBitmap)
{
    TempDir dir("spu");
    std::vector<u8> unit(kSpuBufferSize);
    std::vector<u8> codes;

    // Comment lines after the magic line; pixel codes from bits 7-6.
    const std::string pgm = dir.file("small.pgm");
    writeText(pgm, "P5\n# made by hand\n# second comment\n4 2\n# and one more\n255\n",
              bytes({0, 64, 128, 255, 255, 128, 64, 0}));
    int size = readspu(unit.data(), int(unit.size()), pgm, nullptr);
    ASSERT_GT(size, 0);
    ASSERT_TRUE(decodeUnit(unit.data(), size, 4, 2, codes));
    EXPECT_EQ(bytes({0, 1, 2, 3, 3, 2, 1, 0}), codes);

    // The fixture made by ffmpeg is 720 x 576: too tall for the bitmap, so it
    // is coded from an empty bitmap of its own size.
    size = readspu(unit.data(), int(unit.size()), fixture("menu.pgm"), nullptr);
    EXPECT_EQ(4 + 288 * 2 + 200 + 288 * 2 + 24, size);

    // 721 x 480 with a raster behind it: coded empty, 721 columns wide.
    const std::string wide = dir.file("wide.pgm");
    writeText(wide, "P5 721 480 255\n", std::vector<u8>(721 * 480, 0xFF));
    size = readspu(unit.data(), int(unit.size()), wide, nullptr);
    ASSERT_EQ(1188, size);
    ASSERT_TRUE(decodeUnit(unit.data(), size, 721, 480, codes));
    EXPECT_EQ(std::vector<u8>(721 * 480, 0), codes);
    EXPECT_EQ(0x02, unit[1164 + 12]);  // display area x1 = 720
    EXPECT_EQ(0xD0, unit[1164 + 13]);

    // A short raster leaves the rest transparent; stated sizes that no
    // bitmap could hold, other magic numbers and missing files give 0.
    const std::string shortPgm = dir.file("short.pgm");
    writeText(shortPgm, "P5\n8 8\n255\n", std::vector<u8>(10, 0xFF));
    EXPECT_GT(readspu(unit.data(), int(unit.size()), shortPgm, nullptr), 0);
    const std::string huge = dir.file("huge.pgm");
    writeText(huge, "P5\n100000 100000\n255\n", {});
    EXPECT_EQ(0, readspu(unit.data(), int(unit.size()), huge, nullptr));
    const std::string negative = dir.file("negative.pgm");
    writeText(negative, "P5\n-4 2\n255\n", {});
    EXPECT_EQ(0, readspu(unit.data(), int(unit.size()), negative, nullptr));
    const std::string ascii = dir.file("ascii.pgm");
    writeText(ascii, "P2\n4 2\n255\n0 0 0 0 0 0 0 0\n", {});
    EXPECT_EQ(0, readspu(unit.data(), int(unit.size()), ascii, nullptr));
    EXPECT_EQ(0, readspu(unit.data(), int(unit.size()), dir.file("missing.pgm"), nullptr));
}
