// Resize, prefilter and trailer pictures on YUV420SE planes.
#include <gtest/gtest.h>

#include <math.h>

#include <memory>

#include "ConvertTestSupport.h"
#include "GuardedBuffer.h"
#include "YuvResize.h"

using namespace convtest;

namespace {

// Three planes of a 4:2:0 picture, each ending right before an
// inaccessible page.
struct GuardedPicture {
    // Sizes are in bytes for 16-bit samples. Chroma has a quarter of the samples, hence w * h / 2
    // bytes: 207360 for 720 x 576, which is 360 * 288 * 2. Width and height should be even, or the
    // last sample no longer touches the guard page.
    GuardedPicture(int w, int h)
        : w(w), h(h), y(new mvxtest::GuardedBuffer((size_t)w * h * 2)),
          u(new mvxtest::GuardedBuffer((size_t)w * h / 2)), v(new mvxtest::GuardedBuffer((size_t)w * h / 2))
    {}
    int w, h;
    std::unique_ptr<mvxtest::GuardedBuffer> y, u, v;
    MvxWord* plane(int p) { return reinterpret_cast<MvxWord*>((p == 0 ? y : p == 1 ? u : v)->data()); }
    int width(int p) const { return p ? w / 2 : w; }
    int height(int p) const { return p ? h / 2 : h; }
    // Lines follow each other without padding and nothing is checked, so a column equal to the
    // width reads the next line's first sample.
    MvxWord& at(int p, int r, int c) { return plane(p)[(size_t)r * width(p) + c]; }
    void fill(int p, MvxWord value)
    {
        for (int i = 0; i < width(p) * height(p); ++i)
            plane(p)[i] = value;
    }
    // A fixed seed gives the same picture in every run, with samples in the 8-bit range although
    // they are stored as words.
    void random(unsigned seed)
    {
        std::mt19937 rng(seed);
        for (int p = 0; p < 3; ++p)
            for (int i = 0; i < width(p) * height(p); ++i)
                plane(p)[i] = (MvxWord)(rng() & 0xFF);
    }
    // The pointer table is a member, so the returned address stays valid as long as the picture
    // does.
    const MvxWord* const* source()
    {
        in_[0] = plane(0), in_[1] = plane(1), in_[2] = plane(2);
        return in_;
    }
    MvxWord* const* destination()
    {
        out_[0] = plane(0), out_[1] = plane(1), out_[2] = plane(2);
        return out_;
    }

private:
    const MvxWord* in_[3];
    MvxWord* out_[3];
};

TEST(ResizeYuv, CropToHalfWidthTakesTheFirstFieldWithADarkerFirstColumn)
{
    GuardedPicture src(720, 576), dst(352, 288);
    // The 7 in the destination differs from the values expected below, so a sample that was
    // skipped shows.
    for (int p = 0; p < 3; ++p)
        src.fill(p, 128), dst.fill(p, 7);
    qorvResizeYUV(720, 576, 352, 288, src.source(), dst.destination(), 0);
    for (int r : {0, 143, 287}) {
        // The 1-2-1 filter gives (0 + 2 * 128 + 128) >> 2 = 96 when the missing left neighbour
        // counts as 0. In chroma it is 127, and (127 + 256 + 128) >> 2 = 127.
        EXPECT_EQ(96, dst.at(0, r, 0)) << "left neighbour 0";
        EXPECT_EQ(128, dst.at(0, r, 1));
        EXPECT_EQ(128, dst.at(0, r, 351));
    }
    EXPECT_EQ(127, dst.at(1, 0, 0)) << "chroma's first left neighbour is 127";
    EXPECT_EQ(128, dst.at(2, 143, 175));

    // The rows are the even source rows, 1-2-1 filtered from column 8 on.
    src.random(1);
    qorvResizeYUV(720, 576, 352, 288, src.source(), dst.destination(), 0);
    for (int r : {0, 1, 287})
        for (int c : {1, 100, 351}) {
            // The 704 middle columns start at (720 - 704) / 2 = 8, and every second one is kept:
            // column 351 is centred on 710. Column 0 is left out here because its left neighbour
            // is not taken from the source.
            const int x = 8 + 2 * c;
            EXPECT_EQ((src.at(0, 2 * r, x + 1) + 2 * src.at(0, 2 * r, x) + src.at(0, 2 * r, x - 1)) >> 2,
                      dst.at(0, r, c));
        }
}

TEST(ResizeYuv, CropTo704CopiesTheMiddleColumns)
{
    GuardedPicture src(720, 576), dst(704, 576);
    src.random(2);
    qorvResizeYUV(720, 576, 704, 576, src.source(), dst.destination(), 0);
    // The crop starts at column 8 in luma and 4 in chroma, and the height is unchanged, so the
    // lines must match byte for byte.
    for (int p = 0; p < 3; ++p)
        for (int r = 0; r < dst.height(p); ++r)
            ASSERT_EQ(0, memcmp(&dst.at(p, r, 0), &src.at(p, r, p ? 4 : 8), dst.width(p) * 2)) << p << " " << r;
}

TEST(ResizeYuv, NtscToSifHasBandsThatLaterCallsKeep)
{
    GuardedPicture src(720, 480), dst(352, 288);
    src.random(3);
    // The 9 also keeps the first chroma sample from being 127 before the first call, which would
    // count as bands already drawn.
    for (int p = 0; p < 3; ++p)
        dst.fill(p, 9);
    qorvResizeYUV(720, 480, 352, 288, src.source(), dst.destination(), 0);
    for (int r = 0; r < 288; ++r) {
        // Half of 480 lines is 240, which leaves 48 of the 288 rows: 24 above and 24 below. Chroma
        // has 12 and 12.
        const bool band = r < 24 || r >= 264;
        EXPECT_EQ(band, dst.at(0, r, 10) == 0 && dst.at(0, r, 300) == 0) << "row " << r;
        if (!band)
            EXPECT_EQ((src.at(0, 2 * (r - 24), 21) + 2 * src.at(0, 2 * (r - 24), 20) + src.at(0, 2 * (r - 24), 19)) >>
                          2,
                      dst.at(0, r, 6));
    }
    for (int r = 0; r < 144; ++r)
        EXPECT_EQ(r < 12 || r >= 132, dst.at(1, r, 0) == 127 && dst.at(2, r, 175) == 127) << "chroma row " << r;
    // The first chroma sample holds 127: a second call leaves the bands.
    dst.at(0, 0, 0) = 55;
    qorvResizeYUV(720, 480, 352, 288, src.source(), dst.destination(), 0);
    EXPECT_EQ(55, dst.at(0, 0, 0));
}

// Bilinear evaluation with the resize subset's mapping: destination pixel x
// samples source position roi.x + x / factor, clamped to the region.
double Bilinear(GuardedPicture& s, int p, int roiX, int roiW, double xf, double yf, int x, int y)
{
    // With a factor of 0.8, destination pixel 1 lies at 1.25: three quarters of sample 1 and one
    // quarter of sample 2.
    const double sx = x / xf, sy = y / yf;
    const int x0 = (int)floor(sx), y0 = (int)floor(sy);
    const int lastX = roiW - 1, lastY = s.height(p) - 1;
    // Clamps before adding roiX, so a neighbour past the region's right edge repeats the region's
    // last column even where the picture goes on. Only columns have a region; rows span the whole
    // plane.
    auto px = [&](int xx, int yy) { return (double)s.at(p, std::min(yy, lastY), roiX + std::min(xx, lastX)); };
    const double fx = sx - x0, fy = sy - y0;
    const double top = px(x0, y0) * (1 - fx) + px(x0 + 1, y0) * fx;
    const double bottom = px(x0, y0 + 1) * (1 - fx) + px(x0 + 1, y0 + 1) * fx;
    return top * (1 - fy) + bottom * fy;
}

TEST(ResizeYuv, GeneralPathAndSvcdLetterboxAreBilinear)
{
    {
        GuardedPicture src(640, 480), dst(352, 288);
        src.random(4);
        qorvResizeYUV(640, 480, 352, 288, src.source(), dst.destination(), 0);
        for (int p = 0; p < 3; ++p)
            for (int r = 0; r < dst.height(p); ++r)
                for (int c = 0; c < dst.width(p); ++c)
                    ASSERT_NEAR(Bilinear(src, p, 0, src.width(p), 352.0 / 640, 288.0 / 480, c, r), dst.at(p, r, c), 1.0)
                        << p << " " << r << " " << c;
    }
    GuardedPicture src(720, 576), dst(480, 576);
    src.random(5);
    for (int p = 0; p < 3; ++p)
        dst.fill(p, 9);
    qorvResizeYUV(720, 576, 480, 576, src.source(), dst.destination(), 0x1000);
    // 576 rows at 0.8 fill 461 rows from row 56; the rest stays black.
    for (int p = 0; p < 3; ++p) {
        // 576 * 0.8 = 460.8 gives 461 rows and 288 * 0.8 = 230.4 gives 230. The region leaves out
        // 56 columns on each side, 720 - 112 = 608, and 608 * 0.8 = 486 covers the 480 wanted.
        const int top = p ? 28 : 56, picture = p ? 230 : 461;
        for (int r = 0; r < dst.height(p); ++r)
            for (int c = 0; c < dst.width(p); ++c) {
                if (r < top || r >= top + picture)
                    ASSERT_EQ(p ? 128 : 0, dst.at(p, r, c)) << p << " " << r << " " << c;
                else
                    ASSERT_NEAR(Bilinear(src, p, p ? 28 : 56, p ? 304 : 608, 0.8, 0.8, c, r - top), dst.at(p, r, c),
                                1.0)
                        << p << " " << r << " " << c;
            }
    }
    // Without the mode bit the same sizes scale the whole picture.
    qorvResizeYUV(720, 576, 480, 576, src.source(), dst.destination(), 0);
    // Column 100 maps to source column 150, and row 0, black after the letterbox call, now holds
    // picture.
    EXPECT_NEAR(Bilinear(src, 0, 0, 720, 480.0 / 720, 1.0, 100, 0), dst.at(0, 0, 100), 1.0);
}

TEST(ResizeYuv, Prefilters)
{
    GuardedPicture src(16, 4), dst(16, 4);
    src.random(6);
    qorvPreFilterYUV(16, 4, src.source(), dst.destination());
    // The first prefilter is expected to hand the planes on unchanged.
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(0, memcmp(src.plane(p), dst.plane(p), src.width(p) * src.height(p) * 2));

    // The low-pass in place: column 0 kept, column 1 its own left neighbour,
    // the last column's right neighbour the next row's first sample, and the
    // plane's last sample (at the guard page) its own.
    GuardedPicture small(4, 2);
    const MvxWord rows[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    memcpy(small.plane(0), rows, sizeof rows);
    MvxWord* const planes[3] = {small.plane(0), small.plane(1), small.plane(2)};
    qorvPreFilterYUV2(4, 2, planes, planes);
    // Column 1 is (20 + 40 + 30) >> 2 = 22. The last column of the first row is (30 + 80 + 50) >>
    // 2 = 40, using the 50 below, and the final sample is (70 + 160 + 80) >> 2 = 77.
    const MvxWord want[8] = {10, 22, 30, 40, 50, 62, 70, 77};
    EXPECT_EQ(0, memcmp(want, small.plane(0), sizeof want));
}

// The callback receives three plane pointers and no context, so the test passes the picture
// through this global and must set it before calling qorvReadTrailer.
GuardedPicture* g_trailerPattern;
int g_trailerCalls;

// Writes a full 704 x 576 picture whatever size the caller of qorvReadTrailer asked for. The 7
// differs from the 1 returned without a callback, so a passed-on result can be recognised.
int __stdcall TrailerPicture(MvxWord* y, MvxWord* u, MvxWord* v)
{
    ++g_trailerCalls;
    memcpy(y, g_trailerPattern->plane(0), 704 * 576 * 2);
    memcpy(u, g_trailerPattern->plane(1), 352 * 288 * 2);
    memcpy(v, g_trailerPattern->plane(2), 352 * 288 * 2);
    return 7;
}

TEST(ResizeYuv, TrailerPictures)
{
    GuardedPicture pattern(704, 576);
    pattern.random(7);
    g_trailerPattern = &pattern;
    GuardedPicture out(704, 576);
    for (int p = 0; p < 3; ++p)
        out.fill(p, 3);
    EXPECT_EQ(1, qorvReadTrailer(nullptr, 704, 576, out.plane(0), out.plane(1), out.plane(2)));
    EXPECT_EQ(3, out.at(0, 0, 0));
    EXPECT_EQ(3, out.at(2, 287, 351)) << "no callback: nothing written";

    EXPECT_EQ(7, qorvReadTrailer(TrailerPicture, 704, 576, out.plane(0), out.plane(1), out.plane(2)));
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(0, memcmp(pattern.plane(p), out.plane(p), out.width(p) * out.height(p) * 2)) << p;

    GuardedPicture sif(352, 288), direct(352, 288);
    // The callback's 704 x 576 samples would run into the guard page of these smaller planes, so
    // it has to be given others and the picture scaled afterwards. The result must equal a direct
    // resize in mode 0.
    EXPECT_EQ(7, qorvReadTrailer(TrailerPicture, 352, 288, sif.plane(0), sif.plane(1), sif.plane(2)));
    qorvResizeYUV(704, 576, 352, 288, pattern.source(), direct.destination(), 0);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(0, memcmp(direct.plane(p), sif.plane(p), sif.width(p) * sif.height(p) * 2)) << p;
    EXPECT_EQ(2, g_trailerCalls);
}

}  // namespace
