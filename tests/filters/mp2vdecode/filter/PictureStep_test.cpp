// The picture step: blend, bob and line averaging on synthetic planes, the
// colour tables and their use, and setters racing a picture.
#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <thread>
#include <vector>

#include "CpuFeatures.h"
#include "Deinterlace.h"
#include "FrameConverter.h"
#include "PictureSettings.h"

namespace {

// Rows constant within each field: even rows a, odd rows b.
std::vector<uint8_t> Fields(int w, int h, uint8_t a, uint8_t b)
{
    std::vector<uint8_t> p((size_t)w * h);
    for (int r = 0; r < h; ++r)
        memset(&p[(size_t)r * w], r & 1 ? b : a, w);
    return p;
}

}  // namespace

TEST(Deinterlace, BlendEvensOutTwoFields)
{
    const int w = 48, h = 8;
    const std::vector<uint8_t> s = Fields(w, h, 100, 200);
    std::vector<uint8_t> d(s.size());
    BlendPlane(d.data(), s.data(), w, h, w, w);
    for (uint8_t v : d)
        ASSERT_EQ(v, 150);
    // A plane of one row is left alone.
    std::vector<uint8_t> one(w, 9);
    BlendPlane(one.data(), s.data(), w, 1, w, w);
    EXPECT_EQ(one[0], 9);
}

TEST(Deinterlace, BlendRoundsLikeItsRule)
{
    const uint8_t s[3] = {1, 2, 4};  // one column, three rows
    uint8_t d[3];
    BlendPlane(d, s, 1, 3, 1, 1);
    EXPECT_EQ(d[0], 2);  // (1 + 2 + 1) >> 1
    EXPECT_EQ(d[1], 2);  // (1 + 4 + 4 + 2) >> 2
    EXPECT_EQ(d[2], 3);  // (2 + 4 + 1) >> 1
}

TEST(Deinterlace, BobInterpolatesTheOtherField)
{
    const int w = 16, h = 576;
    std::vector<uint8_t> s((size_t)w * h);
    for (int r = 0; r < h; ++r)
        memset(&s[(size_t)r * w], (r * 3) & 0xFF, w);
    for (bool top : {true, false}) {
        SCOPED_TRACE(top);
        std::vector<uint8_t> d(s.size(), 0xAA);
        BobPlane(d.data(), s.data(), w, h, w, w, top);
        auto row = [&](int r) { return (int)d[(size_t)r * w]; };
        auto src = [&](int r) { return (int)s[(size_t)r * w]; };
        const int kept = top ? 0 : 1;
        for (int r = kept; r < h; r += 2)
            ASSERT_EQ(row(r), src(r)) << r;
        for (int r = kept + 1; r + 1 < h; r += 2)
            ASSERT_EQ(row(r), (row(r - 1) + row(r + 1) + 1) >> 1) << r;
        if (top)
            EXPECT_EQ(row(575), row(574));
        else
            EXPECT_EQ(row(0), row(1));  // nothing above it: the row below
    }
}

TEST(Deinterlace, AlignedPlanesTakeTheFastRowsWithTheSameResults)
{
    // 16-byte aligned planes with a tail beyond the last whole block: the
    // blend and bob against per-byte models of their rules.
    const int w = 72, h = 12, pitch = 80;
    alignas(16) static uint8_t s[pitch * h], d[pitch * h];
    for (int i = 0; i < pitch * h; ++i)
        s[i] = (uint8_t)((i * 37 + (i >> 4) * 11) & 0xFF);
    BlendPlane(d, s, w, h, pitch, pitch);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) {
            const int up = s[(r ? r - 1 : 0) * pitch + x], me = s[r * pitch + x],
                      down = s[(r + 1 < h ? r + 1 : r) * pitch + x];
            const int want = r == 0       ? (me + down + 1) >> 1
                             : r == h - 1 ? (up + me + 1) >> 1
                                          : (up + 2 * me + down + 2) >> 2;
            ASSERT_EQ(d[r * pitch + x], want) << r << " " << x;
        }
    BobPlane(d, s, pitch, h, pitch, pitch, true);
    for (int r = 1; r + 1 < h; r += 2)
        for (int x = 0; x < pitch; ++x)
            ASSERT_EQ(d[r * pitch + x], (s[(r - 1) * pitch + x] + s[(r + 1) * pitch + x] + 1) >> 1) << r << " " << x;
}

// The forms a processor with MMX but not SSE2 runs: the blend gives the
// plain bytes for every input, the line average rounds down in whole
// blocks of 8 (the bytes after them one by one, rounding up), and the
// 16-bit widening is a zero extension at any length.
TEST(Deinterlace, MmxFormsGiveTheirRulesBytes)
{
    struct Features {
        explicit Features(uint32_t f) : saved(CpuFeatures) { CpuFeatures = f; }
        ~Features() { CpuFeatures = saved; }
        uint32_t saved;
    };
    const int w = 30, h = 9, pitch = 36;  // 3 whole blocks of 8, then 6 bytes; the average covers the pitch
    std::vector<uint8_t> s((size_t)pitch * h);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = (uint8_t)((i * 149 + (i >> 3) * 83) & 0xFF);
    s[0] = s[pitch] = s[2 * pitch] = 255;  // the extremes of a column
    s[1] = s[pitch + 1] = s[2 * pitch + 1] = 0;
    for (uint32_t features : {0u, (uint32_t)(CpuMmx | CpuMmxExt)}) {
        SCOPED_TRACE(features);
        Features scope(features);
        const bool mmx = features != 0;
        std::vector<uint8_t> d(s.size(), 0);
        BlendPlane(d.data(), s.data(), w, h, pitch, pitch);
        for (int r = 1; r + 1 < h; ++r)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(d[r * pitch + x],
                          (s[(r - 1) * pitch + x] + 2 * s[r * pitch + x] + s[(r + 1) * pitch + x] + 2) >> 2)
                    << r << " " << x;

        std::vector<uint8_t> lines = s;
        AverageLines(lines.data(), h, pitch);
        for (int r = 1; r + 1 < h; r += 2)
            for (int x = 0; x < pitch; ++x) {
                const int sum = s[(r - 1) * pitch + x] + s[(r + 1) * pitch + x];
                const bool down = mmx && x < pitch / 8 * 8;
                ASSERT_EQ(lines[r * pitch + x], down ? sum >> 1 : (sum + 1) >> 1) << r << " " << x;
            }

        for (int n = 0; n <= 40; ++n) {
            std::vector<uint16_t> wide(n + 1, 0xBEEF);
            ExpandRowTo16Bit(wide.data(), s.data() + 3, n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(wide[i], s[3 + i]) << n << " " << i;
            ASSERT_EQ(wide[n], 0xBEEF) << n;
        }
    }
}

TEST(ColourTables, LumaFollowsContrastAndBrightness)
{
    PictureSettings s;
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(s.LumaTable()[i], i) << i;  // neutral: identity
    s.SetContrast(2.0);
    EXPECT_EQ(s.LumaTable()[16], 16);
    EXPECT_EQ(s.LumaTable()[128], 240);
    EXPECT_EQ(s.LumaTable()[200], 255);
    s.SetContrast(1.0);
    s.SetBrightness(10.0);
    EXPECT_EQ(s.LumaTable()[100], 110);
    EXPECT_EQ(s.LumaTable()[250], 255);
}

TEST(ColourTables, HueAndSaturationPullChromaTowardGrey)
{
    PictureSettings s;
    s.SetHue(10.0);
    s.SetSaturation(0.5);
    for (int v = 0; v < 256; v += 5)
        for (int u = 0; u < 256; u += 5) {
            const int nu = s.ChromaTableU()[v * 256 + u], nv = s.ChromaTableV()[v * 256 + u];
            ASSERT_GE(nu, 16);
            ASSERT_LE(nu, 235);
            ASSERT_GE(nv, 16);
            ASSERT_LE(nv, 235);
            ASSERT_LE(abs(nu - 128) + abs(nv - 128), abs(u - 128) + abs(v - 128) + 1) << u << " " << v;
        }
    EXPECT_EQ(s.ChromaTableU()[128 * 256 + 128], 128);
    EXPECT_EQ(s.ChromaTableV()[128 * 256 + 128], 128);
}

TEST(ColourTables, EitherControlAloneChangesThePicture)
{
    // Brightness, contrast, a negative hue or a saturation above 1 each act
    // on their own.
    const struct {
        double brightness, contrast, hue, saturation;
        bool lumaChanges, chromaChanges;
    } cases[] = {{20, 1, 0, 1, true, false},
                 {0, 1.5, 0, 1, true, false},
                 {0, 1, -20, 1, false, true},
                 {0, 1, 0, 1.5, false, true},
                 {0, 1, 0, 1, false, false}};
    for (const auto& c : cases) {
        PictureSettings s;
        s.SetBrightness(c.brightness);
        s.SetContrast(c.contrast);
        s.SetHue(c.hue);
        s.SetSaturation(c.saturation);
        uint8_t y[8] = {60, 70, 80, 90, 100, 110, 120, 130}, u[4] = {90, 100, 150, 160}, v[4] = {160, 150, 100, 90};
        const std::vector<uint8_t> y0(y, y + 8), u0(u, u + 4);
        EXPECT_EQ(s.ColourActive(), c.lumaChanges || c.chromaChanges);
        s.ApplyColour(y, u, v, 8, 2, 8);
        EXPECT_EQ(std::vector<uint8_t>(y, y + 8) != y0, c.lumaChanges);
        EXPECT_EQ(std::vector<uint8_t>(u, u + 4) != u0, c.chromaChanges);
    }
}

TEST(ColourTables, RacingSettersNeverShowAHalfBuiltTable)
{
    // Two setters alternate between two hues; every adjusted picture must be
    // wholly the one table's or the other's.
    PictureSettings a, b, s;
    a.SetHue(30);
    b.SetHue(-30);
    const int n = 4096;
    std::vector<uint8_t> u0(n), v0(n);
    for (int i = 0; i < n; ++i) {
        u0[i] = (uint8_t)(i * 7);
        v0[i] = (uint8_t)(i * 13 + 5);
    }
    auto expect = [&](const PictureSettings& t, std::vector<uint8_t>& u, std::vector<uint8_t>& v) {
        for (int i = 0; i < n; ++i) {
            u[i] = t.ChromaTableU()[v0[i] * 256 + u0[i]];
            v[i] = t.ChromaTableV()[v0[i] * 256 + u0[i]];
        }
    };
    std::vector<uint8_t> ua(n), va(n), ub(n), vb(n);
    expect(a, ua, va);
    expect(b, ub, vb);
    s.SetHue(30);
    std::atomic<bool> stop(false);
    std::thread setters[2] = {std::thread([&] {
                                  while (!stop)
                                      s.SetHue(30);
                              }),
                              std::thread([&] {
                                  while (!stop)
                                      s.SetHue(-30);
                              })};
    int torn = 0;
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> y(2 * n, 100), u = u0, v = v0;
        s.ApplyColour(y.data(), u.data(), v.data(), 2 * n, 2, 2 * n);
        if (!((u == ua && v == va) || (u == ub && v == vb)))
            ++torn;
    }
    stop = true;
    for (std::thread& t : setters)
        t.join();
    EXPECT_EQ(torn, 0);
}
