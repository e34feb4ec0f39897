// The SIMD members against their plain twins (or, for RGB, the integer
// formulas of the MMX coefficient set), from aligned and misaligned
// sources, and the x87 state after each.
#include <gtest/gtest.h>

#include <math.h>

#include <functional>
#include <memory>

#include "ConvertTestSupport.h"
#include "GuardedBuffer.h"
#include "PlanarYuvConverters.h"

using namespace convtest;

namespace {

// Floating point works after an MMX member only when it ended with EMMS.
bool FloatingPointWorks()
{
    // Volatile operands keep the sum from being computed at compile time. 3.75 + 3 = 6.75 is exact
    // in binary, so plain equality is right, and a NaN from a register stack still marked full
    // compares unequal. This can fail only where doubles use the x87 registers.
    volatile double a = 1.25, b = 3.0;
    const double c = a * b + sqrt(b * b);
    return c == 6.75;
}

typedef void (*PlainShape)(int, int, const MvxByte*, MvxWord*, MvxWord*, MvxWord*);
typedef void (*InterlacedShape)(int, int, int, const MvxByte*, MvxWord*, MvxWord*, MvxWord*);

// One entry for a converter of either signature. Exactly one of the two pointers is set, and Run
// calls that one, so the table test needs no knowledge of the shapes.
struct Member {
    const char* name;
    PlainShape plain;
    InterlacedShape interlaced;
    bool alignedOnly;
    void Run(int w, int h, const MvxByte* s, Planes& p) const
    {
        // The interlaced shape takes a leading flag, always passed as 1 here. The same even-line
        // chroma is expected of both shapes.
        if (plain)
            plain(w, h, s, p.y.data(), p.u.data(), p.v.data());
        else
            interlaced(1, w, h, s, p.y.data(), p.u.data(), p.v.data());
    }
};

struct Size {
    int w, h;
};
// One full-size picture, then small ones down to a single line pair. All widths are multiples of
// 16, which the aligned-only member requires.
const Size kSizes[] = {{720, 576}, {16, 2}, {32, 6}, {48, 4}};
// Bytes by which the source is moved off its alignment. 8 still suits an 8-byte MMX load but not a
// 16-byte aligned one.
const size_t kOffsets[] = {0, 1, 2, 8};

// Chroma of the even line of each pair; odd lines carry other chroma in
// the random pictures, so a member that filters or mixes lines shows.
void PackedModel(bool uyvy, int w, int h, const MvxByte* s, Planes& p)
{
    for (int r = 0; r < h; ++r)
        for (int j = 0; j < w / 2; ++j) {
            // Each 4-byte group holds two pixels, so a line is 2 * w bytes.
            const MvxByte* g = s + (size_t)r * 2 * w + 4 * j;
            // YUY2 stores Y U Y V and UYVY stores U Y V Y: luma and chroma trade places within
            // each byte pair, and U precedes V in both.
            p.y[(size_t)r * w + 2 * j] = g[uyvy ? 1 : 0];
            p.y[(size_t)r * w + 2 * j + 1] = g[uyvy ? 3 : 2];
            if (r % 2 == 0) {
                p.u[(size_t)(r / 2) * (w / 2) + j] = g[uyvy ? 0 : 1];
                p.v[(size_t)(r / 2) * (w / 2) + j] = g[uyvy ? 2 : 3];
            }
        }
}

TEST(SimdConvert, AllPackedMembersTakeTheEvenLinesChroma)
{
    const Member yuy2[] = {
        {"convertYUY2ToYUV420SE", nullptr, convertYUY2ToYUV420SE, false},
        {"convertYUY2ToYUV420SE_Optimized", convertYUY2ToYUV420SE_Optimized, nullptr, false},
        {"convertYUY2ToYUV420SE_MMX", nullptr, convertYUY2ToYUV420SE_MMX, false},
        {"convertYUY2ToYUV420SE_nofilter_MMX", convertYUY2ToYUV420SE_nofilter_MMX, nullptr, false},
        {"convertYUY2ToYUV420SE_SSE2", nullptr, convertYUY2ToYUV420SE_SSE2, true},
    };
    const Member uyvy[] = {
        {"convertUYVYToYUV420SE", convertUYVYToYUV420SE, nullptr, false},
        {"convertUYVYToYUV420SE_MMX", nullptr, convertUYVYToYUV420SE_MMX, false},
        {"convertUYVYToYUV420SE_nofilter_MMX", convertUYVYToYUV420SE_nofilter_MMX, nullptr, false},
    };
    for (const Size& z : kSizes)
        for (size_t offset : kOffsets) {
            Aligned<MvxByte> source((size_t)z.w * z.h * 2, offset);
            RandomBytes(source.data(), source.size(), z.w * 7 + (unsigned)offset);
            for (bool isUyvy : {false, true}) {
                Planes want(z.w, z.h);
                PackedModel(isUyvy, z.w, z.h, source.data(), want);
                // The two tables differ in length and so in type. Copying them into vectors gives
                // both branches of the choice a common type.
                for (const Member& m : isUyvy ? std::vector<Member>(std::begin(uyvy), std::end(uyvy))
                                              : std::vector<Member>(std::begin(yuy2), std::end(yuy2))) {
                    // The aligned-only member runs only from offset 0; the others must accept
                    // every offset.
                    if (m.alignedOnly && (offset || z.w % 16))
                        continue;
                    Planes got(z.w, z.h);
                    m.Run(z.w, z.h, source.data(), got);
                    ExpectSamePlanes(want, got, m.name);
                    // Checked after each member, so a missing EMMS is reported under the name of
                    // the one that left it out.
                    EXPECT_TRUE(FloatingPointWorks()) << m.name;
                }
            }
        }
}

TEST(SimdConvert, PackedLumaOnlyAnd422ByteMapping)
{
    // One line pair of two groups: bytes 0..7 and 8..15.
    const MvxByte line[] = {10, 11, 12, 13, 14, 15, 16, 17, 20, 21, 22, 23, 24, 25, 26, 27};
    const struct {
        const char* name;
        PlainShape fn;
        MvxWord y0, y1, u, v;
    } cases[] = {
        {"YUY2", convertYUY2ToYUV422SE, 10, 12, 11, 13},
        {"UYVY", convertUYVYToYUV422SE, 11, 13, 10, 12},
    };
    for (const auto& c : cases) {
        Planes p(4, 2, true);
        c.fn(4, 2, line, p.y.data(), p.u.data(), p.v.data());
        EXPECT_EQ(c.y0, p.Y(0, 0)) << c.name;
        EXPECT_EQ(c.y1, p.Y(0, 1)) << c.name;
        EXPECT_EQ(c.u, p.U(0, 0)) << c.name;
        EXPECT_EQ(c.v, p.V(0, 0)) << c.name;
        // The second line is the first plus 10. The check below adds another 4 for the second
        // group of that line, so YUY2's V is 13 + 14 = 27.
        EXPECT_EQ(c.u + 10, p.U(1, 0)) << c.name << ": every line keeps its chroma";
        EXPECT_EQ(c.v + 14, p.V(1, 1)) << c.name;
    }
    Planes bw(4, 2);
    convertYUY2ToYUV420SE_BW(4, 2, line, bw.y.data(), bw.u.data(), bw.v.data());
    EXPECT_EQ(20, bw.Y(1, 0));
    EXPECT_EQ(0xBEEF, bw.u[0]) << "the black-and-white member leaves chroma alone";
    EXPECT_EQ(0xBEEF, bw.v[1]);
    // The packed-to-YV12 member: Y, then V, then U, chroma of the even line.
    std::vector<MvxByte> yv12(4 * 2 * 3 / 2, 0);
    convertYUY2ToYV12(4, 2, line, yv12.data(), 0);
    // Eight luma bytes, then V 13 and 17, then U 11 and 15, all chroma from the first line. That
    // is the reverse of the order in which YUY2 stores the pair.
    EXPECT_EQ((std::vector<MvxByte>{10, 12, 14, 16, 20, 22, 24, 26, 13, 17, 11, 15}), yv12);
}

TEST(SimdConvert, PlanarMembersEqualThePlainOnes)
{
    const struct {
        const char* name;
        PlainShape plain, simd;
        bool sse2;
    } cases[] = {
        {"I420 MMX", convertI420ToYUV420SE, convertI420ToYUV420SE_MMX, false},
        {"I420 SSE", convertI420ToYUV420SE, convertI420ToYUV420SE_SSE, false},
        {"I420 SSE2", convertI420ToYUV420SE, convertI420ToYUV420SE_SSE2, true},
        {"IYUV", convertI420ToYUV420SE, convertIYUVToYUV420SE, false},
        {"IYUV MMX", convertI420ToYUV420SE, convertIYUVToYUV420SE_MMX, false},
        {"IYUV SSE", convertI420ToYUV420SE, convertIYUVToYUV420SE_SSE, false},
        {"IYUV SSE2", convertI420ToYUV420SE, convertIYUVToYUV420SE_SSE2, true},
        {"YV12 MMX", convertYV12ToYUV420SE, convertYV12ToYUV420SE_MMX, false},
        {"YV12 SSE", convertYV12ToYUV420SE, convertYV12ToYUV420SE_SSE, false},
        {"YV12 SSE2", convertYV12ToYUV420SE, convertYV12ToYUV420SE_SSE2, true},
    };
    // Widths 18, 34 and 2 leave samples after the last full block, so the tail handling is
    // compared as well.
    const Size sizes[] = {{720, 576}, {18, 6}, {16, 2}, {2, 2}, {34, 10}};
    for (const Size& z : sizes)
        for (size_t offset : {0, 1, 3}) {
            Aligned<MvxByte> source((size_t)z.w * z.h * 3 / 2, offset);
            RandomBytes(source.data(), source.size(), z.w + (unsigned)offset);
            for (const auto& c : cases) {
                Planes want(z.w, z.h), got(z.w, z.h);
                // IYUV has the same plane order as I420, so the plain I420 member is the reference
                // for both names.
                c.plain(z.w, z.h, source.data(), want.y.data(), want.u.data(), want.v.data());
                // No case is skipped for a shifted source, so here the SSE2 members must cope with
                // unaligned reads, unlike the packed one above.
                c.simd(z.w, z.h, source.data(), got.y.data(), got.u.data(), got.v.data());
                ExpectSamePlanes(want, got, c.name);
                EXPECT_TRUE(FloatingPointWorks()) << c.name;
            }
        }
    // YV12 holds V before U.
    const MvxByte yv12[] = {1, 2, 3, 4, 50, 60};
    Planes p(2, 2);
    convertYV12ToYUV420SE_MMX(2, 2, yv12, p.y.data(), p.u.data(), p.v.data());
    // The source is four luma bytes, then V 50 and U 60. The two have to arrive exchanged.
    EXPECT_EQ(60, p.u[0]);
    EXPECT_EQ(50, p.v[0]);
}

TEST(SimdConvert, FourTwoTwoPlanarAndYvu9)
{
    // I420 chroma repeated sample by sample; the MMX member widens a planar
    // 4:2:2 source.
    const int w = 8, h = 4;
    Aligned<MvxByte> i420(w * h * 3 / 2);
    RandomBytes(i420.data(), i420.size(), 5);
    Planes repeated(w, h, true);
    convertI420ToYUV422SE(w, h, i420.data(), repeated.y.data(), repeated.u.data(), repeated.v.data());
    for (int i = 0; i < w * h / 2; ++i) {
        // Output samples 2k and 2k + 1 both take source sample k, counted straight through the
        // plane: i = 5 reads sample 2. V starts at w * h * 5 / 4 = 40.
        EXPECT_EQ(i420[w * h + i / 2], repeated.u[i]) << i;
        EXPECT_EQ(i420[w * h * 5 / 4 + i / 2], repeated.v[i]) << i;
    }
    // Despite its name the MMX member needs full 4:2:2 chroma: 64 bytes here, with U at 32 and V
    // at 48. The 48-byte I420 buffer above would be too short for it.
    Aligned<MvxByte> planar422(w * h * 2);
    RandomBytes(planar422.data(), planar422.size(), 6);
    Planes widened(w, h, true);
    convertI420ToYUV422SE_MMX(w, h, planar422.data(), widened.y.data(), widened.u.data(), widened.v.data());
    for (int i = 0; i < w * h / 2; ++i) {
        EXPECT_EQ(planar422[w * h + i], widened.u[i]);
        EXPECT_EQ(planar422[w * h * 3 / 2 + i], widened.v[i]);
    }
    EXPECT_TRUE(FloatingPointWorks());

    // YVU9 16 x 4: the 4 x 1 chroma row of each plane becomes two rows of 8,
    // each sample twice; U comes from the plane after V.
    std::vector<MvxByte> yvu9(16 * 4 + 4 + 4);
    // Bytes equal their index, so the expected numbers below are source positions: luma ends at
    // 63, V is 64 to 67 and U 68 to 71.
    for (size_t i = 0; i < yvu9.size(); ++i)
        yvu9[i] = (MvxByte)i;
    Planes p(16, 4);
    convertYVU9ToYUV420SE(16, 4, yvu9.data(), p.y.data(), p.u.data(), p.v.data());
    EXPECT_EQ(63, p.Y(3, 15));
    const std::vector<MvxWord> v = {64, 64, 65, 65, 66, 66, 67, 67, 64, 64, 65, 65, 66, 66, 67, 67};
    const std::vector<MvxWord> u = {68, 68, 69, 69, 70, 70, 71, 71, 68, 68, 69, 69, 70, 70, 71, 71};
    EXPECT_EQ(v, p.v.copy());
    EXPECT_EQ(u, p.u.copy());
}

TEST(SimdConvert, WideningWritesEverySampleOnceAndNothingBeyond)
{
    const struct {
        const char* name;
        void (*fn)(MvxWord*, const MvxByte*, int);
    } routines[] = {
        {"MMX", expandBytesToWords_MMX},
        {"SSE", expandBytesToWords_SSE},
        {"SSE2", expandBytesToWords_SSE2},
    };
    // 24 words are 48 bytes, a multiple of 16, so the destination keeps the alignment of the room.
    // Another value must be a multiple of 8 words as well.
    const int guard = 24;
    for (const auto& r : routines)
        for (int count : {0, 1, 7, 15, 16, 17, 20, 24, 33, 1000})
            for (size_t offset : {0, 1, 5}) {
                // The 16 spare bytes mean that this test judges writes only, not how far a routine
                // reads.
                Aligned<MvxByte> source(count + 16, offset);
                RandomBytes(source.data(), source.size(), count);
                // The destination is aligned (the SSE2 routine needs it), with
                // guard words before and after.
                Aligned<MvxWord> room(count + 2 * guard + 8);
                // A widened byte has a zero upper half, so no correct output word can look like a
                // guard word.
                room.fill(0xA5A5);
                MvxWord* dest = room.data() + guard;
                r.fn(dest, source.data(), count);
                for (int i = 0; i < guard; ++i) {
                    ASSERT_EQ(0xA5A5, room[i]) << r.name << " wrote before the run, count " << count;
                    ASSERT_EQ(0xA5A5, dest[count + i]) << r.name << " wrote past the run, count " << count;
                }
                for (int i = 0; i < count; ++i)
                    ASSERT_EQ(source[i], dest[i]) << r.name << " count " << count << " offset " << offset;
                EXPECT_TRUE(FloatingPointWorks()) << r.name;
            }
}

// The MMX RGB formulas: Q12 luma, Q14 chroma of the block sums, floor.
struct RgbMmxModel {
    // 65536 is the offset 16 in Q12. For white, 3531 * 255 + 65536 = 965941, and shifting by 12
    // gives 235.
    static int Luma(int r, int g, int b) { return (1053 * r + 2077 * g + 401 * b + 65536) >> 12; }
    // The inputs are sums of four pixels, so the division by four is part of the 14-bit shift.
    // 2097152 is 128 in Q14; it exceeds the largest negative sum, 1798 * 1020, so the shifted
    // value stays positive. Red gives 1479032 >> 14 = 90.
    static int U(int sr, int sg, int sb) { return (1798 * sb - 1192 * sg - 606 * sr + 2097152) >> 14; }
    // The coefficients cancel for grey, 1798 - 1507 - 291 = 0, which leaves exactly 128. Red gives
    // 3931112 >> 14 = 239, the floor of 239.9.
    static int V(int sr, int sg, int sb) { return (1798 * sr - 1507 * sg - 291 * sb + 2097152) >> 14; }
};

// Bottom-up lines stride bytes apart, pixelBytes a pixel, B G R.
void RgbMmxExpected(int w, int h, const MvxByte* s, int stride, int pixelBytes, Planes& p)
{
    // Walks line pairs from the end of the buffer and stops at a multiple of four columns. At
    // width 22 the last two luma samples of a line and its last chroma sample are left as they
    // were.
    for (int k = 0; k < h / 2; ++k)
        for (int x = 0; x < (w & ~3); x += 2) {
            int sr = 0, sg = 0, sb = 0;
            for (int l = 0; l < 2; ++l)
                for (int d = 0; d < 2; ++d) {
                    const MvxByte* px = s + (size_t)(h - 1 - 2 * k - l) * stride + (x + d) * pixelBytes;
                    p.y[(size_t)(2 * k + l) * w + x + d] = (MvxWord)RgbMmxModel::Luma(px[2], px[1], px[0]);
                    sr += px[2], sg += px[1], sb += px[0];
                }
            // The chroma line is still w / 2 samples long even where its last sample is skipped,
            // so the stride must not follow the shortened loop.
            p.u[(size_t)k * (w / 2) + x / 2] = (MvxWord)RgbMmxModel::U(sr, sg, sb);
            p.v[(size_t)k * (w / 2) + x / 2] = (MvxWord)RgbMmxModel::V(sr, sg, sb);
        }
}

TEST(SimdConvert, RgbMmxMembersFollowTheirFormulas)
{
    const struct {
        const char* name;
        MvxByte r, g, b;
        int y, u, v;
    } colours[] = {
        {"white", 255, 255, 255, 235, 128, 128}, {"black", 0, 0, 0, 16, 128, 128},  {"red", 255, 0, 0, 81, 90, 239},
        {"green", 0, 255, 0, 145, 53, 34},       {"blue", 0, 0, 255, 40, 239, 109},
    };
    for (const auto& c : colours)
        for (int bytes : {3, 4}) {
            std::vector<MvxByte> rgb(16 * 2 * bytes);
            // 32 pixels are the whole 16 x 2 picture. In 4-byte pixels the fourth byte stays 0.
            for (int i = 0; i < 32; ++i)
                rgb[i * bytes] = c.b, rgb[i * bytes + 1] = c.g, rgb[i * bytes + 2] = c.r;
            Planes p(16, 2);
            if (bytes == 4)
                convertRGB32ToYUV420SE_MMX(0, 16, 2, rgb.data(), p.y.data(), p.u.data(), p.v.data(), 64);
            else
                convertRGB24ToYUV420SE_MMX(0, 16, 2, rgb.data(), p.y.data(), p.u.data(), p.v.data(), 48);
            EXPECT_EQ(std::vector<MvxWord>(32, c.y), p.y.copy()) << c.name << " " << bytes;
            EXPECT_EQ(std::vector<MvxWord>(8, c.u), p.u.copy()) << c.name << " " << bytes;
            EXPECT_EQ(std::vector<MvxWord>(8, c.v), p.v.copy()) << c.name << " " << bytes;
        }
    // Random pictures, misaligned too; width 22 leaves the last two columns.
    for (const Size& z : {Size{720, 576}, Size{20, 4}, Size{22, 2}})
        for (size_t offset : {0, 1, 3})
            for (int bytes : {3, 4}) {
                const int stride = z.w * bytes;
                Aligned<MvxByte> rgb((size_t)stride * z.h, offset);
                RandomBytes(rgb.data(), rgb.size(), z.w + bytes);
                Planes want(z.w, z.h), got(z.w, z.h);
                // Samples the model skips keep the initial content of the planes, so the
                // comparison also demands that the MMX members leave them alone.
                RgbMmxExpected(z.w, z.h, rgb.data(), stride, bytes, want);
                if (bytes == 4)
                    convertRGB32ToYUV420SE_MMX(0, z.w, z.h, rgb.data(), got.y.data(), got.u.data(), got.v.data(),
                                               stride);
                else
                    convertRGB24ToYUV420SE_MMX(0, z.w, z.h, rgb.data(), got.y.data(), got.u.data(), got.v.data(),
                                               stride);
                ExpectSamePlanes(want, got, bytes == 4 ? "RGB32 MMX" : "RGB24 MMX");
                EXPECT_TRUE(FloatingPointWorks());
            }
}

TEST(SimdConvert, Rgb32StrideZeroMeansSixteenPixelRows)
{
    // Width 20: lines 32 x 4 = 128 bytes apart; the bytes past each line's 80
    // differ from anything a packed reading would see.
    const int w = 20, h = 4, stride = 128;
    std::vector<MvxByte> rgb(stride * h);
    RandomBytes(rgb.data(), rgb.size(), 20);
    Planes want(w, h), got(w, h);
    RgbMmxExpected(w, h, rgb.data(), stride, 4, want);
    // The final 0 asks the member to work out the stride itself: 20 rounds up to 32 pixels, or 128
    // bytes, the value given to the model above.
    convertRGB32ToYUV420SE_MMX(0, w, h, rgb.data(), got.y.data(), got.u.data(), got.v.data(), 0);
    ExpectSamePlanes(want, got, "stride 0");
}

}  // namespace

namespace {

TEST(SimdConvert, MembersStayInsideExactBuffers)
{
    // Source and planes end right before an inaccessible page.
    const int w = 48, h = 6;
    const size_t pixels = (size_t)w * h;
    // Takes the chroma size in samples, since the 4:2:2 member needs planes twice as long. Shared
    // pointers are used because a braced list copies its elements into the vector.
    auto planes = [&](size_t chroma) {
        return std::vector<std::shared_ptr<mvxtest::GuardedBuffer>>{
            std::make_shared<mvxtest::GuardedBuffer>(pixels * 2), std::make_shared<mvxtest::GuardedBuffer>(chroma * 2),
            std::make_shared<mvxtest::GuardedBuffer>(chroma * 2)};
    };
    auto words = [](const std::shared_ptr<mvxtest::GuardedBuffer>& b) { return reinterpret_cast<MvxWord*>(b->data()); };
    const struct {
        const char* name;
        size_t sourceBytes;
        bool is422;
        // A common signature for members whose own parameters differ; each lambda supplies the
        // size, flag and stride its member needs.
        std::function<void(const MvxByte*, MvxWord*, MvxWord*, MvxWord*)> run;
    } members[] = {
        {"YUY2 MMX", pixels * 2, false,
         [&](const MvxByte* s, MvxWord* y, MvxWord* u, MvxWord* v) { convertYUY2ToYUV420SE_MMX(0, w, h, s, y, u, v); }},
        {"YUY2 nofilter MMX", pixels * 2, false,
         [&](const MvxByte* s, MvxWord* y, MvxWord* u, MvxWord* v) {
             convertYUY2ToYUV420SE_nofilter_MMX(w, h, s, y, u, v);
         }},
        {"UYVY MMX", pixels * 2, false,
         [&](const MvxByte* s, MvxWord* y, MvxWord* u, MvxWord* v) { convertUYVYToYUV420SE_MMX(0, w, h, s, y, u, v); }},
        {"I420 SSE", pixels * 3 / 2, false,
         [&](const MvxByte* s, MvxWord* y, MvxWord* u, MvxWord* v) { convertI420ToYUV420SE_SSE(w, h, s, y, u, v); }},
        {"YV12 MMX", pixels * 3 / 2, false,
         [&](const MvxByte* s, MvxWord* y, MvxWord* u, MvxWord* v) { convertYV12ToYUV420SE_MMX(w, h, s, y, u, v); }},
        {"planar 4:2:2 MMX", pixels * 2, true,
         [&](const MvxByte* s, MvxWord* y, MvxWord* u, MvxWord* v) { convertI420ToYUV422SE_MMX(w, h, s, y, u, v); }},
        {"RGB24 MMX", pixels * 3, false,
         [&](const MvxByte* s, MvxWord* y, MvxWord* u, MvxWord* v) {
             // The stride is exactly three bytes a pixel, so the last line in memory ends at the
             // guard page.
             convertRGB24ToYUV420SE_MMX(0, w, h, s, y, u, v, 3 * w);
         }},
        {"RGB32 MMX", pixels * 4, false,
         [&](const MvxByte* s, MvxWord* y, MvxWord* u, MvxWord* v) {
             convertRGB32ToYUV420SE_MMX(0, w, h, s, y, u, v, 4 * w);
         }},
    };
    for (const auto& m : members) {
        mvxtest::GuardedBuffer source(m.sourceBytes);
        RandomBytes(source.data(), source.size(), 9);
        // Chroma has 144 samples a plane for the 4:2:2 member and 72 for the others. Any more
        // would move the guard page away from the last sample that should be written.
        const auto p = planes(m.is422 ? pixels / 2 : pixels / 4);
        // The output is not compared here; the tests above do that. A read or write past the end
        // stops the run with a fault.
        m.run(source.data(), words(p[0]), words(p[1]), words(p[2]));
        EXPECT_TRUE(FloatingPointWorks()) << m.name;
    }
}

}  // namespace
