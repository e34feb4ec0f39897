// The dispatchers and the plain RGB converters: worked values, layouts,
// results and traces.
#include <gtest/gtest.h>

#include "ConvertTestSupport.h"
#include "GuardedBuffer.h"
#include "PlanarYuvConverters.h"
#include "TestRegistry.h"

using namespace convtest;

namespace {

// Checks the two dispatchers, qorvConvertToYUV for media subtypes and qorvConvertToYUV2 for a
// FOURCC or a pixel depth, together with several converters called directly. A typical test builds
// a small picture in memory, converts it into a Planes and compares single samples or whole planes
// with worked values. Samples that must stay unwritten are expected to read 0xBEEF. The worked RGB
// pictures go to qorvConvertToYUV bottom-up but to qorvConvertToYUV2 top-down, so a source built
// for one must be flipped for the other. The last test drops exact values and looks for accesses
// outside guarded buffers instead.
const GUID kRgb24 = {0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const GUID kRgb32 = {0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// Puts the four characters into the first GUID field, first character in the lowest byte on a
// little-endian machine, and adds the fixed tail that FOURCC media subtypes share. Exactly four
// bytes are read, so code need not be terminated.
GUID FourccSubtype(const char* code)
{
    DWORD f;
    memcpy(&f, code, 4);
    return {f, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

struct Rgb {
    uint8_t r, g, b;
};

// A bottom-up RGB picture (B, G, R[, x] per pixel) whose picture row r,
// column c has colour at(r, c).
template <typename F> std::vector<uint8_t> RgbPicture(int width, int height, int bytes, F at)
{
    // The fill leaves a non-zero fourth byte in 4-byte pixels, because the loop stores three bytes
    // only. A converter that let that byte into its sums would give other values than it does for
    // 3-byte pixels.
    std::vector<uint8_t> p((size_t)width * height * bytes, 0x5A);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            // Picture row 0 goes to the end of the buffer: with 16 x 5 pixels of 3 bytes it starts
            // at byte 4 * 16 * 3 = 192, and row 4 starts at byte 0.
            uint8_t* px = &p[((size_t)(height - 1 - r) * width + c) * bytes];
            const Rgb k = at(r, c);
            px[0] = k.b, px[1] = k.g, px[2] = k.r;
        }
    return p;
}

TEST(PlanarConvert, WorkedValuesOfTheEncoderMatrixFromRgb24AndRgb32)
{
    const struct {
        const char* name;
        Rgb colour;
        int y, u, v;
    } cases[] = {
        {"black", {0, 0, 0}, 16, 128, 128},  {"white", {255, 255, 255}, 234, 128, 128},
        {"red", {255, 0, 0}, 81, 90, 240},   {"green", {0, 255, 0}, 145, 54, 34},
        {"blue", {0, 0, 255}, 40, 240, 110}, {"grey", {128, 128, 128}, 125, 128, 128},
    };
    const int w = 32, h = 4;
    for (const auto& c : cases) {
        // A flat picture makes the mean of a chroma block equal to the colour itself, so these
        // values test the matrix without the effect of averaging.
        const auto at = [&](int, int) { return c.colour; };
        const std::vector<uint8_t> rgb24 = RgbPicture(w, h, 3, at), rgb32 = RgbPicture(w, h, 4, at);
        Planes from24(w, h), from32(w, h);
        ASSERT_EQ(0, qorvConvertToYUV(kRgb24, 0, 0, w, h, rgb24.data(), from24.y.data(), from24.u.data(),
                                      from24.v.data(), 1));
        ASSERT_EQ(0, qorvConvertToYUV(kRgb32, 0, 0, w, h, rgb32.data(), from32.y.data(), from32.u.data(),
                                      from32.v.data(), 1));
        EXPECT_EQ(std::vector<MvxWord>(w * h, c.y), from32.y.copy()) << c.name;
        EXPECT_EQ(std::vector<MvxWord>(w * h / 4, c.u), from32.u.copy()) << c.name;
        EXPECT_EQ(std::vector<MvxWord>(w * h / 4, c.v), from32.v.copy()) << c.name;
        // The RGB32 planes were just compared with the table, so equality here extends the same
        // worked values to RGB24.
        ExpectSamePlanes(from32, from24, c.name);
    }
}

TEST(PlanarConvert, ChromaOfABlockUsesTruncatedMeans)
{
    // One red pixel among three black: r = 255 / 4 = 63 (not 64) before the
    // chroma step.
    const std::vector<uint8_t> rgb = RgbPicture(16, 2, 4, [](int r, int c) {
        return r == 0 && c == 0 ? Rgb{255, 0, 0} : Rgb{0, 0, 0};
    });
    Planes p(16, 2);
    convertRGB32ToYUV420SE(0, 16, 2, rgb.data(), p.y.data(), p.u.data(), p.v.data(), 0, 3);
    // Luma is taken per pixel: the red one gives 81 while its black neighbours to the right and
    // below stay at 16. Only chroma sees the mean of the four.
    EXPECT_EQ(81, p.Y(0, 0));
    EXPECT_EQ(16, p.Y(0, 1));
    EXPECT_EQ(16, p.Y(1, 0));
    EXPECT_EQ(119, p.U(0, 0));
    EXPECT_EQ(156, p.V(0, 0));
    // The next block is all black and must be neutral; the red pixel may not spread beyond its own
    // 2 x 2 block.
    EXPECT_EQ(128, p.U(0, 1));
}

TEST(PlanarConvert, OutputRowZeroIsTheLastRowInMemoryAndAnOddLastRowStays)
{
    // Picture row r grey 10 * r; 5 rows, so row 4 has no partner.
    for (const GUID& subtype : {kRgb24, kRgb32}) {
        const int bytes = IsEqualGUID(subtype, kRgb24) ? 3 : 4;
        const std::vector<uint8_t> rgb = RgbPicture(16, 5, bytes, [](int r, int) {
            // Grey rises by 40 a row, so the five rows hold 0, 40, 80, 120 and 160, which all fit
            // in a byte and are far enough apart to stay distinct in luma.
            return Rgb{uint8_t(40 * r), uint8_t(40 * r), uint8_t(40 * r)};
        });
        // The first bytes in memory are the bottom row.
        ASSERT_EQ(160, rgb[0]);
        Planes p(16, 5);
        ASSERT_EQ(0, qorvConvertToYUV(subtype, 0, 0, 16, 5, rgb.data(), p.y.data(), p.u.data(), p.v.data(), 1));
        EXPECT_EQ(16, p.Y(0, 0)) << "row 0: black";
        // Rows 1 and 2 belong to different row pairs, so this also shows that the pairs follow
        // each other in picture order.
        EXPECT_LT(p.Y(1, 0), p.Y(2, 0));
        EXPECT_EQ(0xBEEF, p.Y(4, 0)) << "the odd last row is not converted";
        EXPECT_EQ(0xBEEF, p.Y(4, 15));
    }
}

TEST(PlanarConvert, ResultsOfTheDispatchers)
{
    TraceCapture trace(0);
    Planes p(16, 2);
    // Four bytes a pixel is enough for the widest format tried here. With equal bytes throughout,
    // the YUY2 luma below is 0x80 wherever in the group it is read.
    std::vector<uint8_t> source(16 * 2 * 4, 0x80);
    EXPECT_EQ(
        1, qorvConvertToYUV(FourccSubtype("NV12"), 0, 0, 16, 2, source.data(), p.y.data(), p.u.data(), p.v.data(), 1));
    EXPECT_EQ(1, trace.Count("qorvConvertToYUV: No YUV Converter for this format"));
    EXPECT_EQ(2, qorvConvertToYUV(FourccSubtype("\0\0\0\0"), 0, 0, 16, 2, source.data(), p.y.data(), p.u.data(),
                                  p.v.data(), 1));
    EXPECT_EQ(1, qorvConvertToYUV2(0, 16, 0, 0, 16, 2, source.data(), p.y.data(), p.u.data(), p.v.data()));
    // The count runs on from the first call, so still being 1 means that the two calls since then
    // added no such line.
    EXPECT_EQ(1, trace.Count("qorvConvertToYUV: No YUV Converter for this format")) << "only NV12 is traced";
    // These two checks have to come before the YUY2 call, which succeeds and writes into the same
    // planes.
    EXPECT_EQ(0xBEEF, p.y[0]) << "nothing written";
    EXPECT_EQ(0xBEEF, p.u[0]);
    // A FOURCC subtype is recognised by its first word alone.
    GUID yuy2 = FourccSubtype("YUY2");
    // Changes the last byte of the common tail, so the GUID as a whole no longer equals the YUY2
    // subtype while its first field still does.
    yuy2.Data4[7] = 0;
    EXPECT_EQ(0, qorvConvertToYUV(yuy2, 0, 0, 16, 2, source.data(), p.y.data(), p.u.data(), p.v.data(), 1));
    EXPECT_EQ(0x80, p.y[0]);
    DWORD i420;
    memcpy(&i420, "I420", 4);
    EXPECT_EQ(0, qorvConvertToYUV2(i420, 12, 0, 0, 16, 2, source.data(), p.y.data(), p.u.data(), p.v.data()));
}

TEST(PlanarConvert, EachCallConvertsWithItsOwnMatrix)
{
    // Pure red: Y 81 with the encoder's row 3, 62 with BT.709 (row 0), in
    // either order of calls (SMPTE 240M, row 6, rounds like BT.709 here).
    const std::vector<uint8_t> rgb = RgbPicture(16, 2, 4, [](int, int) { return Rgb{255, 0, 0}; });
    // The order steps from 3 to 0, back to 3, then to 6 and 0. Coefficients kept from the previous
    // call would show in the first three changes; the last one expects the same numbers before and
    // after.
    for (int matrix : {3, 0, 3, 6, 0}) {
        // New planes for each matrix, so output of the previous round cannot satisfy the checks.
        Planes p(16, 2);
        convertRGB32ToYUV420SE(0, 16, 2, rgb.data(), p.y.data(), p.u.data(), p.v.data(), 0, matrix);
        EXPECT_EQ(matrix == 3 ? 81 : 62, p.Y(0, 0)) << "matrix " << matrix;
        EXPECT_EQ(matrix == 3 ? 90 : 102, p.U(0, 0)) << "matrix " << matrix;
    }
}

TEST(PlanarConvert, Yuv420seInputIsCopiedAs420EvenFor422)
{
    const int w = 16, h = 4;
    std::vector<MvxWord> picture(w * h * 3 / 2);
    // The 96 words hold their own index. Y is therefore 0 to 63, U 64 to 79 and V 80 to 95, and
    // swapped or shifted planes cannot compare equal.
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = (MvxWord)(i & 0xFF);
    // The 4:2:2 planes have 32 chroma words each, although the source supplies 16. The other 16
    // show whether the copy stopped in time.
    Planes p(w, h, true);
    ASSERT_EQ(0, qorvConvertToYUV(MEDIASUBTYPE_YUV420SE, 1, 0, w, h, reinterpret_cast<uint8_t*>(picture.data()),
                                  p.y.data(), p.u.data(), p.v.data(), 1));
    EXPECT_EQ(std::vector<MvxWord>(picture.begin(), picture.begin() + w * h), p.y.copy());
    const std::vector<MvxWord> u = p.u.copy(), v = p.v.copy();
    EXPECT_EQ(std::vector<MvxWord>(picture.begin() + w * h, picture.begin() + w * h * 5 / 4),
              std::vector<MvxWord>(u.begin(), u.begin() + w * h / 4));
    EXPECT_EQ(std::vector<MvxWord>(picture.begin() + w * h * 5 / 4, picture.end()),
              std::vector<MvxWord>(v.begin(), v.begin() + w * h / 4));
    EXPECT_EQ(0xBEEF, u[w * h / 4]) << "the second half of the 4:2:2 planes is not written";
}

TEST(PlanarConvert, TopDownGroupsOfFourWithFieldChroma)
{
    // Rows alternate red and blue: progressive chroma mixes them, field
    // chroma keeps each field's colour. qorvConvertToYUV2 reads top-down.
    const int w = 16, h = 8;
    std::vector<uint8_t> rgb(w * h * 3);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            uint8_t* px = &rgb[(r * w + c) * 3];
            // Even rows are pure red and odd rows pure blue, stored in B, G, R order.
            px[0] = r % 2 ? 255 : 0, px[1] = 0, px[2] = r % 2 ? 0 : 255;
        }
    Planes progressive(w, h), fields(w, h);
    ASSERT_EQ(0, qorvConvertToYUV2(0, 24, 0, 0, w, h, rgb.data(), progressive.y.data(), progressive.u.data(),
                                   progressive.v.data()));
    // The fourth argument is the only difference from the call before, so differences in chroma
    // come from the field setting.
    ASSERT_EQ(0, qorvConvertToYUV2(0, 24, 0, 1, w, h, rgb.data(), fields.y.data(), fields.u.data(), fields.v.data()));
    EXPECT_EQ(81, progressive.Y(0, 0)) << "row 0 is the first in memory";
    EXPECT_EQ(40, progressive.Y(1, 0));
    for (int row = 0; row < h / 2; ++row) {
        // Rows of one mixture must agree over the whole height and across columns.
        EXPECT_EQ(progressive.U(0, 0), progressive.U(row, 3));
        EXPECT_EQ(row % 2 ? 240 : 90, fields.U(row, 0)) << "chroma row " << row << " of one field";
        EXPECT_EQ(row % 2 ? 110 : 240, fields.V(row, 0));
    }
    // Guards the loop above: planes holding nothing but the red rows' chroma would be uniform too,
    // yet would not be a mixture.
    EXPECT_NE(90, progressive.U(0, 0));
}

TEST(PlanarConvert, FourTwoTwoFieldAndFiveFiveFiveConverters)
{
    // 4:2:2 takes each row's chroma from its pixel pairs.
    const int w = 16, h = 4;
    const std::vector<uint8_t> stripes = RgbPicture(w, h, 4, [](int r, int) {
        return r % 2 ? Rgb{0, 0, 255} : Rgb{255, 0, 0};
    });
    Planes p422(w, h, true);
    convertRGB32ToYUV422SE(w, h, stripes.data(), p422.y.data(), p422.u.data(), p422.v.data(), 0, 3);
    // The chroma of each line alternates between red's 90 and blue's 240. Averaging over two lines
    // would make them equal. Column 7 is the last of the eight.
    for (int r = 0; r < h; ++r)
        EXPECT_EQ(r % 2 ? 240 : 90, p422.U(r, 7)) << r;

    // One field of a 720 x 576 YUY2 frame: 720 x 288 luma, 360 x 144 chroma,
    // chroma the mean of the field's two rows.
    std::vector<uint8_t> yuy2(720 * 576 * 2);
    for (int r = 0; r < 576; ++r)
        for (int g = 0; g < 360; ++g) {
            // A group is four bytes for two pixels, Y U Y V, hence g * 2 pixels into the row and
            // two bytes a pixel.
            uint8_t* q = &yuy2[(r * 720 + g * 2) * 2];
            q[0] = q[2] = (uint8_t)r, q[1] = (uint8_t)(r * 3), q[3] = 200;
        }
    Planes field(720, 576);
    // The last argument picks the field: 1 takes the odd picture rows, as the first luma sample
    // shows.
    convertYUY2ToYUV420SE_interlaced(720, 576, yuy2.data(), field.y.data(), field.u.data(), field.v.data(), 1);
    EXPECT_EQ(1, field.y[0]) << "bottom field: picture row 1";
    // The field's last line is picture row 575, whose luma was cut to a byte when stored: 575 -
    // 512 = 63.
    EXPECT_EQ((575 & 0xFF), field.y[720 * 288 - 1]);
    EXPECT_EQ(0xBEEF, field.y[720 * 288]);
    // The field's first two lines are picture rows 1 and 3 with U of 3 and 9, so the mean is 12 >>
    // 1 = 6.
    EXPECT_EQ(((3 * 1 & 0xFF) + (3 * 3 & 0xFF)) >> 1, field.u[0]);
    EXPECT_EQ(200, field.v[360 * 144 - 1]);
    EXPECT_EQ(0xBEEF, field.u[360 * 144]);
    // Asks for the other field on purpose: its first line has luma 0, so a write would replace the
    // 1 left by the call before.
    convertYUY2ToYUV420SE_interlaced(720, 576, nullptr, field.y.data(), field.u.data(), field.v.data(), 0);
    EXPECT_EQ(1, field.y[0]) << "a null source writes nothing";

    // 5:5:5 words: 31 becomes 248 in every component.
    std::vector<MvxWord> rgb15(w * 2, 0x7FFF);
    Planes white(w, 2);
    convertRGB15ToYUV420SE(w, 2, rgb15.data(), white.y.data(), white.u.data(), white.v.data());
    Planes expected(w, 2);
    const std::vector<uint8_t> grey248 = RgbPicture(w, 2, 3, [](int, int) { return Rgb{248, 248, 248}; });
    // The RGB24 converter supplies the reference, which ties the 5:5:5 path to it without a second
    // set of worked numbers. Both pictures are flat, so row order plays no part.
    convertRGB24ToYUV420SE(0, w, 2, grey248.data(), expected.y.data(), expected.u.data(), expected.v.data());
    ExpectSamePlanes(expected, white, "RGB15 white");
}

TEST(PlanarConvert, AlternatingRowChromaCarriesOverCalls)
{
    // Even rows red, odd rows blue, top-down 4-byte pixels: chroma is taken
    // from the lower row first, then alternates, and the next call starts
    // with the row the last pair used.
    const int w = 16, h = 6;
    std::vector<uint8_t> rgb(w * h * 4);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            uint8_t* px = &rgb[(r * w + c) * 4];
            px[0] = r % 2 ? 255 : 0, px[1] = 0, px[2] = r % 2 ? 0 : 255;
        }
    auto chromaRows = [&] {
        Planes p(w, h);
        convertRGBToYUV420SE_dontflip_oltest(0, w, h, rgb.data(), p.y.data(), p.u.data(), p.v.data(), 0, 0, 0, 3);
        std::string rows;
        // Blue chroma, 240, can only come from the lower row of a pair and red, 90, from the upper
        // one; a mixture of both shows as a question mark.
        for (int k = 0; k < h / 2; ++k)
            rows += p.U(k, 0) == 240 ? 'L' : p.U(k, 0) == 90 ? 'U' : '?';
        return rows;
    };
    // Three pairs end on the row they began with, so the test leaves the carried choice as it
    // found it. An even number of pairs would not.
    EXPECT_EQ("LUL", chromaRows());
    EXPECT_EQ("LUL", chromaRows()) << "begins with the choice of the previous call's last pair";
}

TEST(PlanarConvert, WidthsOffSixteenStayInsideThePicture)
{
    // 20 x 4: the dispatcher's RGB paths write plain strides, each sample of
    // the planes and nothing after them.
    const int w = 20, h = 4;
    // Red grows by 10 a column up to 190, so a wrong line stride shifts visible values.
    const std::vector<uint8_t> rgb32 = RgbPicture(w, h, 4, [](int, int c) { return Rgb{uint8_t(c * 10), 0, 0}; });
    const std::vector<uint8_t> rgb24 = RgbPicture(w, h, 3, [](int, int c) { return Rgb{uint8_t(c * 10), 0, 0}; });
    // Two rows more than the picture has: they stay 0xBEEF unless a converter runs past its last
    // line.
    Planes table(w, h + 2), general(w, h + 2), from24(w, h + 2);
    ASSERT_EQ(0, qorvConvertToYUV(kRgb32, 0, 0, w, h, rgb32.data(), table.y.data(), table.u.data(), table.v.data(), 1));
    ASSERT_EQ(0,
              qorvConvertToYUV(kRgb24, 0, 0, w, h, rgb24.data(), from24.y.data(), from24.u.data(), from24.v.data(), 1));
    ExpectSamePlanes(from24, table, "RGB32 beside RGB24 at width 20");
    EXPECT_EQ(0xBEEF, table.Y(h, 0)) << "rows at 20 words, not 32";
    EXPECT_EQ(0xBEEF, table.u[w / 2 * h / 2]);
    EXPECT_NE(0xBEEF, table.Y(h - 1, w - 1));
    // Top-down RGB32 through the general converter.
    std::vector<uint8_t> topDown(rgb32.size());
    // Reverses the line order so that the top-down dispatcher sees the same picture as the
    // bottom-up one did, and the planes can be compared directly.
    for (int r = 0; r < h; ++r)
        memcpy(&topDown[r * w * 4], &rgb32[(h - 1 - r) * w * 4], w * 4);
    ASSERT_EQ(
        0, qorvConvertToYUV2(0, 32, 0, 0, w, h, topDown.data(), general.y.data(), general.u.data(), general.v.data()));
    ExpectSamePlanes(table, general, "general converter at width 20");
}

}  // namespace

namespace {

TEST(PlanarConvert, DispatcherStaysInsideSourceAndPlanesOfAnySize)
{
    // Every buffer ends right before an inaccessible page: a conversion
    // that reads past the source or writes past a plane faults.
    const struct {
        const char* name;
        GUID subtype;
        int bytesNum, bytesDen;  // source bytes per pixel
    } formats[] = {
        {"RGB24", kRgb24, 3, 1},
        {"RGB32", kRgb32, 4, 1},
        {"YUY2", FourccSubtype("YUY2"), 2, 1},
        {"UYVY", FourccSubtype("UYVY"), 2, 1},
        {"YV12", FourccSubtype("YV12"), 3, 2},
        {"I420", FourccSubtype("I420"), 3, 2},
    };
    const struct {
        // Besides common sizes there are widths off sixteen, an odd height (22 x 3) and an odd
        // width (21 x 4).
        int w, h;
    } sizes[] = {{20, 4}, {18, 6}, {16, 2}, {720, 576}, {22, 3}, {21, 4}};
    for (const auto& f : formats)
        for (const auto& z : sizes)
            for (int chroma422 : {0, 1})
                for (int bottomUp : {0, 1}) {
                    const size_t pixels = (size_t)z.w * z.h;
                    // Multiplies before dividing, since 3 / 2 alone would become 1. For 22 x 3 in
                    // YV12 this gives 66 * 3 / 2 = 99 bytes.
                    mvxtest::GuardedBuffer source(pixels * f.bytesNum / f.bytesDen);
                    RandomBytes(source.data(), source.size(), z.w);
                    // Halves round down: 22 x 3 has 11 chroma samples in 4:2:0 and 33 in 4:2:2.
                    // The planes get no spare room for a rounded-up column or row.
                    const size_t chroma = (size_t)(z.w / 2) * (chroma422 ? z.h : z.h / 2);
                    mvxtest::GuardedBuffer y(pixels * 2), u(chroma * 2), v(chroma * 2);
                    // Only the result code is compared, because the source is random; an access
                    // out of bounds ends the test by a fault.
                    EXPECT_EQ(0, qorvConvertToYUV(f.subtype, chroma422, 1, z.w, z.h, source.data(),
                                                  reinterpret_cast<MvxWord*>(y.data()),
                                                  reinterpret_cast<MvxWord*>(u.data()),
                                                  reinterpret_cast<MvxWord*>(v.data()), bottomUp))
                        << f.name << " " << z.w << " x " << z.h;
                }
}

}  // namespace
