// Converters on pictures that ffmpeg made, against ffmpeg's own planar
// repacking and a host script's evaluation of the RGB formulas.
#include <gtest/gtest.h>

#include <memory>

#include "ConvertTestSupport.h"
#include "PlanarYuvConverters.h"
#include "TestFiles.h"

using namespace convtest;

namespace {

// The size of all the fixture pictures; the size checks in the tests fail if the two disagree.
const int kW = 720, kH = 576;

// A missing or empty file is only recorded as a failure here, because a function that returns a
// value cannot use ASSERT. The size assertions in the callers are what stop the test before the
// bytes are used.
std::vector<uint8_t> Fixture(const char* name)
{
    std::vector<uint8_t> bytes = mvxtest::readWholeFile(mvxtest::fixturePath("mp2vencode_convert", name));
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

// count bytes of a planar file from an offset, as words.
std::vector<MvxWord> Widened(const std::vector<uint8_t>& bytes, size_t from, size_t count)
{
    // The range constructor converts each byte to a word of the same value, which is the form the
    // converters write.
    return std::vector<MvxWord>(bytes.begin() + from, bytes.begin() + from + count);
}

// The even rows of a chroma plane of kH rows.
std::vector<MvxWord> EvenRows(const std::vector<MvxWord>& plane)
{
    std::vector<MvxWord> rows;
    // A row has kW / 2 = 360 samples, so row 2 spans samples 720 to 1080. The 576 rows of a 4:2:2
    // plane come down to the 288 of a 4:2:0 plane.
    for (int r = 0; r < kH; r += 2)
        rows.insert(rows.end(), plane.begin() + r * kW / 2, plane.begin() + (r + 1) * kW / 2);
    return rows;
}

// Runs each packed format through its 4:2:2 member and all the 4:2:0 members listed for it. The
// 4:2:2 planes must equal the planar file, and the 4:2:0 chroma must equal its even rows, so these
// members drop the odd chroma rows and do not average them.
TEST(ConvertOutsideData, PackedPicturesMatchFfmpegsPlanarRepacking)
{
    const size_t luma = (size_t)kW * kH, chroma422 = luma / 2;
    typedef void (*Plain)(int, int, const MvxByte*, MvxWord*, MvxWord*, MvxWord*);
    // These members take one more leading int, passed as 0 below, so they need a list of their
    // own.
    typedef void (*Interlaced)(int, int, int, const MvxByte*, MvxWord*, MvxWord*, MvxWord*);
    const struct {
        const char *name, *raw, *planar;
        Plain to422;
        std::vector<Plain> plain420;
        std::vector<Interlaced> interlaced420;
    } cases[] = {
        {"YUY2",
         "yuy2.raw",
         "yuy2_422p.raw",
         convertYUY2ToYUV422SE,
         {convertYUY2ToYUV420SE_Optimized, convertYUY2ToYUV420SE_nofilter_MMX},
         {convertYUY2ToYUV420SE, convertYUY2ToYUV420SE_MMX, convertYUY2ToYUV420SE_SSE2}},
        {"UYVY",
         "uyvy.raw",
         "uyvy_422p.raw",
         convertUYVYToYUV422SE,
         {convertUYVYToYUV420SE, convertUYVYToYUV420SE_nofilter_MMX},
         {convertUYVYToYUV420SE_MMX}},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> raw = Fixture(c.raw), planar = Fixture(c.planar);
        ASSERT_EQ(luma * 2, raw.size());
        ASSERT_EQ(luma * 2, planar.size());
        // A vector of bytes promises no 16-byte alignment, so the picture is copied to a buffer
        // that has it before the SSE2 member reads it.
        Aligned<MvxByte> source(raw.size());
        memcpy(source.data(), raw.data(), raw.size());
        // The planar file holds Y, U and V in turn: 414720 bytes of luma, then 207360 for each
        // chroma plane.
        const std::vector<MvxWord> y = Widened(planar, 0, luma), u = Widened(planar, luma, chroma422),
                                   v = Widened(planar, luma + chroma422, chroma422);
        Planes p422(kW, kH, true);
        c.to422(kW, kH, source.data(), p422.y.data(), p422.u.data(), p422.v.data());
        EXPECT_EQ(y, p422.y.copy()) << c.name;
        EXPECT_EQ(u, p422.u.copy()) << c.name;
        EXPECT_EQ(v, p422.v.copy()) << c.name;
        // Held by pointer because a Planes must not be copied: its buffers keep raw pointers into
        // their own storage, and a copy would still point into the old one.
        std::vector<std::unique_ptr<Planes>> outputs;
        for (Plain fn : c.plain420) {
            outputs.emplace_back(new Planes(kW, kH));
            fn(kW, kH, source.data(), outputs.back()->y.data(), outputs.back()->u.data(), outputs.back()->v.data());
        }
        for (Interlaced fn : c.interlaced420) {
            outputs.emplace_back(new Planes(kW, kH));
            fn(0, kW, kH, source.data(), outputs.back()->y.data(), outputs.back()->u.data(), outputs.back()->v.data());
        }
        // The index counts the plain members first. For YUY2, 0 and 1 are plain and 2 to 4 come
        // from the interlaced list. The marker 0xBEEF is no byte value, so an unwritten sample
        // cannot match.
        for (size_t i = 0; i < outputs.size(); ++i) {
            EXPECT_EQ(y, outputs[i]->y.copy()) << c.name << " member " << i;
            EXPECT_EQ(EvenRows(u), outputs[i]->u.copy()) << c.name << " member " << i;
            EXPECT_EQ(EvenRows(v), outputs[i]->v.copy()) << c.name << " member " << i;
        }
    }
}

// Planar sources are only widened and split into planes, so all eight members must give the same
// three planes.
TEST(ConvertOutsideData, PlanarPicturesKeepTheirPlanes)
{
    const std::vector<uint8_t> i420 = Fixture("i420.raw");
    const size_t luma = (size_t)kW * kH, chroma = luma / 4;
    ASSERT_EQ(luma + 2 * chroma, i420.size());
    // YV12 is the same picture with V before U.
    std::vector<uint8_t> yv12(i420);
    // With 414720 bytes of luma and 103680 for each chroma plane, V moves from offset 518400 to
    // 414720 and U takes its place.
    memcpy(&yv12[luma], &i420[luma + chroma], chroma);
    memcpy(&yv12[luma + chroma], &i420[luma], chroma);
    // The expected planes come from the I420 layout for both formats, so a YV12 member that mixed
    // up U and V would fail.
    const std::vector<MvxWord> y = Widened(i420, 0, luma), u = Widened(i420, luma, chroma),
                               v = Widened(i420, luma + chroma, chroma);
    typedef void (*Plain)(int, int, const MvxByte*, MvxWord*, MvxWord*, MvxWord*);
    const struct {
        const char* name;
        Plain fn;
        bool vFirst;
    } members[] = {
        {"I420", convertI420ToYUV420SE, false},         {"I420 MMX", convertI420ToYUV420SE_MMX, false},
        {"I420 SSE", convertI420ToYUV420SE_SSE, false}, {"I420 SSE2", convertI420ToYUV420SE_SSE2, false},
        {"YV12", convertYV12ToYUV420SE, true},          {"YV12 MMX", convertYV12ToYUV420SE_MMX, true},
        {"YV12 SSE", convertYV12ToYUV420SE_SSE, true},  {"YV12 SSE2", convertYV12ToYUV420SE_SSE2, true},
    };
    for (const auto& m : members) {
        Planes p(kW, kH);
        m.fn(kW, kH, (m.vFirst ? yv12 : i420).data(), p.y.data(), p.u.data(), p.v.data());
        EXPECT_EQ(y, p.y.copy()) << m.name;
        EXPECT_EQ(u, p.u.copy()) << m.name;
        EXPECT_EQ(v, p.v.copy()) << m.name;
    }
}

TEST(ConvertOutsideData, Rgb24MatchesTheHostEvaluationOfTheFormulas)
{
    const std::vector<uint8_t> rgb = Fixture("rgb24_bottomup.raw"), expected = Fixture("rgb24_expected.raw");
    const size_t luma = (size_t)kW * kH, chroma = luma / 4;
    ASSERT_EQ(luma * 3, rgb.size());
    ASSERT_EQ((luma + 2 * chroma) * 2, expected.size());
    // The expected file holds 16-bit samples in the machine's byte order, Y then U then V, which
    // is why its size is checked as twice the sample count.
    const MvxWord* want = reinterpret_cast<const MvxWord*>(expected.data());
    const GUID rgb24 = {0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
    Planes p(kW, kH);
    // Goes through the dispatcher rather than a named member. The last argument says that the rows
    // are stored bottom-up, as in the fixture. If the call fails, the planes are not worth
    // comparing, hence the ASSERT.
    ASSERT_EQ(0, qorvConvertToYUV(rgb24, 0, 0, kW, kH, rgb.data(), p.y.data(), p.u.data(), p.v.data(), 1));
    EXPECT_EQ(std::vector<MvxWord>(want, want + luma), p.y.copy());
    EXPECT_EQ(std::vector<MvxWord>(want + luma, want + luma + chroma), p.u.copy());
    EXPECT_EQ(std::vector<MvxWord>(want + luma + chroma, want + luma + 2 * chroma), p.v.copy());
}

}  // namespace
