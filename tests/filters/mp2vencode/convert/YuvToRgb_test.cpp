// YUV to RGB: the table and floating-point converters.
#include <gtest/gtest.h>

#include "ConvertTestSupport.h"
#include "GuardedBuffer.h"
#include "YuvToRgb.h"

using namespace convtest;

namespace {

// Feeds small synthetic pictures through the YUV to RGB converters and compares a few output bytes
// with fixed numbers. Colour checks use pictures of one colour, so a single pixel stands for the
// whole result and row order cannot matter; the later tests vary luma by row to pin down row
// order, stride and cropping. The table converters depend on process-wide tables that
// convertYUV420toRGB32init builds, so a test that expects colours from them must call it first.
typedef void (*To32)(int, int, int, int, const MvxByte*, const MvxByte*, const MvxByte*, MvxByte*);
typedef void (*To24)(int, int, const MvxByte*, const MvxByte*, const MvxByte*, MvxByte*);

struct Bgr {
    int b, g, r;
};

// A flat w x h picture (4:2:2-sized chroma, enough for both layouts)
// through one converter; the first pixel of the result.
Bgr Flat32(To32 fn, bool bgr, int y, int u, int v)
{
    std::vector<MvxByte> Y(16 * 2, (MvxByte)y), U(8 * 2, (MvxByte)u), V(8 * 2, (MvxByte)v);
    // The 0xEE fill is a marker: a converter that stored anything else in the fourth byte would be
    // noticed below.
    std::vector<MvxByte> out(16 * 2 * 4, 0xEE);
    fn(16, 2, 16, 2, Y.data(), U.data(), V.data(), out.data());
    EXPECT_EQ(0xEE, out[bgr ? 0 : 3]) << "the fourth byte is not written";
    // Both layouts are brought to one order. With bgr set, the unwritten byte comes first and red,
    // green, blue follow at 1 to 3; otherwise blue, green, red sit at 0 to 2.
    return bgr ? Bgr{out[3], out[2], out[1]} : Bgr{out[0], out[1], out[2]};
}

Bgr Flat24(To24 fn, int y, int u, int v)
{
    std::vector<MvxByte> Y(16 * 2, (MvxByte)y), U(8 * 2, (MvxByte)u), V(8 * 2, (MvxByte)v);
    std::vector<MvxByte> out(16 * 2 * 3);
    fn(16, 2, Y.data(), U.data(), V.data(), out.data());
    return {out[0], out[1], out[2]};
}

Bgr Flat420se(int y, int u, int v)
{
    // This converter takes 16-bit samples and 4:2:0 chroma, so 16 x 2 luma needs just 8 x 1
    // samples per chroma plane.
    std::vector<MvxWord> Y(16 * 2, (MvxWord)y), U(8, (MvxWord)u), V(8, (MvxWord)v);
    std::vector<MvxByte> out(16 * 2 * 3);
    convertYUV420SEToRGB24(16, 2, Y.data(), U.data(), V.data(), out.data());
    return {out[0], out[1], out[2]};
}

const struct {
    const char* name;
    To32 fn;
    bool bgr;
} kTables32[] = {
    {"convertYUV420toRGB32", convertYUV420toRGB32, false},
    {"convertYUV420toBGR32", convertYUV420toBGR32, true},
    {"convertYUV422toRGB32", convertYUV422toRGB32, false},
    {"convertYUV422toBGR32", convertYUV422toBGR32, true},
};

// The copies evaluate each argument once. A braced Bgr argument needs its own parentheses, or the
// preprocessor splits it at the commas; what is pasted unparenthesised so that it can be a chain
// of << pieces.
#define EXPECT_BGR(want, got, what)                                                                                    \
    do {                                                                                                               \
        const Bgr w_ = want, g_ = got;                                                                                 \
        EXPECT_TRUE(w_.b == g_.b && w_.g == g_.g && w_.r == g_.r)                                                      \
            << what << ": R G B " << g_.r << " " << g_.g << " " << g_.b << ", want " << w_.r << " " << w_.g << " "     \
            << w_.b;                                                                                                   \
    } while (0)

TEST(YuvToRgb, TablesAreBlackUntilBuiltThenGiveTheirValues)
{
    // Before the tables exist (this is the first test of the suite: each runs
    // in its own process under ctest).
    for (const auto& t : kTables32)
        EXPECT_BGR((Bgr{0, 0, 0}), Flat32(t.fn, t.bgr, 200, 100, 50), t.name);
    // One call serves all four 32-bit converters, whichever name they carry.
    convertYUV420toRGB32init();
    convertYUV420toRGB32init();  // again: the same values
    for (const auto& t : kTables32) {
        // Blue and red land on the range ends 0 and 255, so green is the component that shows the
        // coefficients here.
        EXPECT_BGR((Bgr{0, 82, 255}), Flat32(t.fn, t.bgr, 128, 0, 255), t.name);
        // Neutral chroma must return luma unchanged, even at 0 and 255: 16 to 235 is not stretched
        // to full range.
        for (int y : {0, 16, 77, 235, 255})
            EXPECT_BGR((Bgr{y, y, y}), Flat32(t.fn, t.bgr, y, 128, 128), t.name << " grey " << y);
    }
    EXPECT_BGR((Bgr{0, 82, 255}), Flat24(convertYUV422ToRGB24flip, 128, 0, 255), "convertYUV422ToRGB24flip");
    EXPECT_BGR((Bgr{77, 77, 77}), Flat24(convertYUV422ToRGB24flip, 77, 128, 128), "convertYUV422ToRGB24flip");
}

TEST(YuvToRgb, FloatingPointValues)
{
    // Wanted values are in b, g, r order. The tables and the floating-point code differ: 128, 0,
    // 255 gives green 104 here but 82 from the tables, so expectations cannot be shared.
    const struct {
        int y, u, v;
        Bgr want;
    } cases[] = {
        {16, 128, 128, {16, 16, 16}},
        {81, 90, 240, {3, 30, 208}},
        {128, 0, 255, {0, 104, 255}},
        {200, 128, 128, {200, 200, 200}},
    };
    for (const auto& c : cases) {
        EXPECT_BGR(c.want, Flat24(convertYUV422ToRGB24flip_float, c.y, c.u, c.v), "422 float " << c.y);
        EXPECT_BGR(c.want, Flat24(convertYUV420ToRGB24flip, c.y, c.u, c.v), "420 float " << c.y);
        EXPECT_BGR(c.want, Flat420se(c.y, c.u, c.v), "YUV420SE " << c.y);
    }
}

TEST(YuvToRgb, SnapshotBitmapIsBottomUpAndExactlyItsSize)
{
    const int w = 352, h = 288;
    std::vector<MvxWord> Y(w * h), U(w * h / 4, 128), V(w * h / 4, 128);
    // A vertical grey ramp: row 0 is 0, row 144 is 127 (36720 / 287 rounded down) and row 287 is
    // 255.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            Y[r * w + c] = (MvxWord)(r * 255 / (h - 1));
    // Exactly 304128 bytes, with no padding between rows, so the last index checked below is the
    // buffer's final byte.
    mvxtest::GuardedBuffer out((size_t)w * h * 3);
    convertYUV420SEToRGB24(w, h, Y.data(), U.data(), V.data(), out.data());
    EXPECT_EQ(255, out.data()[0]) << "the first bytes are the bottom picture row";
    EXPECT_EQ(0, out.data()[(size_t)w * h * 3 - 1]) << "the last ones the top row";
}

TEST(YuvToRgb, PaddedSourcesAndDestinationDirection)
{
    // Needed even though another test does it: in a process of its own this test would otherwise
    // read black.
    convertYUV420toRGB32init();
    // Width 360: luma rows 368 apart. Row r holds r in its first 360
    // samples and 250 in the padding.
    const int w = 360, h = 4, w16 = 368;
    // The padding value exposes a wrong stride: stepping 360 instead of 368 would start row 1 in
    // padding and give 250, not 11.
    std::vector<MvxByte> Y(w16 * h, 250), U(w16 / 2 * h, 128), V(w16 / 2 * h, 128);
    for (int r = 0; r < h; ++r)
        memset(&Y[r * w16], 10 + r, w);
    for (int dh : {h, -h}) {
        std::vector<MvxByte> out(w * h * 4, 0);
        convertYUV420toRGB32(w, h, w, dh, Y.data(), U.data(), V.data(), out.data());
        for (int r = 0; r < h; ++r) {
            // A positive height stores the picture bottom-up, so row 0 lands in memory row 3; a
            // negative one stores it top-down.
            const int memoryRow = dh < 0 ? r : h - 1 - r;
            EXPECT_EQ(10 + r, out[(memoryRow * w + 0) * 4]) << "height " << dh << " row " << r;
            EXPECT_EQ(10 + r, out[(memoryRow * w + w - 1) * 4]) << "height " << dh << " row " << r;
        }
    }
    // A destination two rows shorter shows the picture's lower rows.
    std::vector<MvxByte> out(w * 2 * 4, 0);
    // Rows 0 and 1 are dropped, and the negative height keeps the rest top-down: row 2 (12) comes
    // first, then row 3 (13).
    convertYUV420toRGB32(w, h, w, -2, Y.data(), U.data(), V.data(), out.data());
    EXPECT_EQ(12, out[0]);
    EXPECT_EQ(13, out[w * 4]);
}

}  // namespace
