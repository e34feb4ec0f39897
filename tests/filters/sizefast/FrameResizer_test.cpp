// Whole frames: bars hold luma 0 and chroma 127 and the picture sits where
// the geometry says, chroma planes swap only when asked, an odd height keeps
// each chroma plane inside its own rows, and YUY2 inputs are split first.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "FrameResizer.h"

namespace {

// A planar 4:2:0 frame of flat planes: luma 200, first chroma 50, second 90.
std::vector<uint8_t> FlatFrame(int w, int h, uint8_t y = 200, uint8_t c1 = 50, uint8_t c2 = 90)
{
    // Sized for even w and h: luma takes w * h bytes and each chroma plane a quarter of that. For
    // 720 x 576 this is 414720 + 2 * 103680 = 622080 bytes.
    std::vector<uint8_t> f(static_cast<size_t>(w) * h * 3 / 2);
    std::fill(f.begin(), f.begin() + w * h, y);
    std::fill(f.begin() + w * h, f.begin() + w * h + w * h / 4, c1);
    std::fill(f.begin() + w * h + w * h / 4, f.end(), c2);
    return f;
}

// The stride equals the output width, so the tests can index a luma row as r * ow. The tests use
// mode 0 to stretch, 1 to keep the scale and 2 to fit the picture between bars. Fields not set
// here, such as chromaSwap and yuy2Input, keep the struct's defaults.
FrameResizeParams Params(int iw, int ih, int ow, int oh, long mode)
{
    FrameResizeParams p;
    p.inWidth = iw;
    p.inHeight = ih;
    p.outWidth = ow;
    p.outHeight = oh;
    p.outStride = ow;
    p.mode = mode;
    p.interpolation = 1;
    return p;
}

// First and last picture row of a plane: the rows holding `value`.
std::pair<int, int> RowsHolding(const uint8_t* plane, int pitch, int rows, int column, uint8_t value)
{
    // Both stay -1 when no row holds the value. Only the outermost rows are returned, so a gap
    // between them does not show.
    int first = -1, last = -1;
    for (int r = 0; r < rows; ++r)
        if (plane[r * pitch + column] == value) {
            if (first < 0)
                first = r;
            last = r;
        }
    return {first, last};
}

TEST(FrameResizer, LetterboxBarsAboveAndBelow)
{
    // The width limits the scale: 352 / 720 of 576 rows is 281.6, rounded to 282, which leaves
    // (288 - 282) / 2 = 3 bar rows above. Chroma has 141 rows of 144 and starts at row 3 / 2 = 1,
    // so one bar row lies above it and two below.
    const auto in = FlatFrame(720, 576);
    // The 0xEE fill differs from the picture and from the bars, so a bar byte of 0 or 127 must
    // have been written by the resizer.
    std::vector<uint8_t> out(352 * 288 * 3 / 2, 0xEE);
    std::vector<uint8_t> conv;
    ResizePlanarFrame(in.data(), out.data(), conv.data(), Params(720, 576, 352, 288, 2));
    const uint8_t* y = out.data();
    EXPECT_EQ(RowsHolding(y, 352, 288, 100, 200), std::make_pair(3, 284));  // 282 picture rows after 3 bar rows
    EXPECT_EQ(y[0], 0);
    EXPECT_EQ(y[352 * 288 - 1], 0);
    const uint8_t* u = y + 352 * 288;
    const uint8_t* v = u + 176 * 144;
    EXPECT_EQ(RowsHolding(u, 176, 144, 50, 50), std::make_pair(1, 141));
    EXPECT_EQ(RowsHolding(v, 176, 144, 50, 90), std::make_pair(1, 141));
    EXPECT_EQ(u[0], 127);
    EXPECT_EQ(v[176 * 144 - 1], 127);
}

TEST(FrameResizer, PillarboxClearsWholePlanes)
{
    // The height limits the scale: 480 / 576 of 720 columns is 600, so the picture covers columns
    // 60 to 659 in each row from 0 to 479. Chroma is half of that, columns 30 to 329.
    const auto in = FlatFrame(720, 576);
    std::vector<uint8_t> out(720 * 480 * 3 / 2, 0xEE);
    ResizePlanarFrame(in.data(), out.data(), nullptr, Params(720, 576, 720, 480, 2));
    const uint8_t* y = out.data();
    for (int r : {0, 479}) {
        EXPECT_EQ(y[r * 720 + 59], 0);
        EXPECT_EQ(y[r * 720 + 60], 200);
        EXPECT_EQ(y[r * 720 + 659], 200);
        EXPECT_EQ(y[r * 720 + 660], 0);
    }
    const uint8_t* u = y + 720 * 480;
    EXPECT_EQ(u[29], 127);
    EXPECT_EQ(u[30], 50);
    EXPECT_EQ(u[330], 127);
}

TEST(FrameResizer, UnscaledCopyIsExact)
{
    auto in = FlatFrame(64, 32);
    // Neighbouring bytes differ by 7 modulo 256, so a shift by one column or a blend of two pixels
    // changes the output. Flat planes would hide both.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<uint8_t>(i * 7);
    // With equal sizes and mode 1 nothing is scaled, so each interpolation setting has to give the
    // input back byte for byte.
    for (int interpolation : {1, 2, 4, 8}) {
        std::vector<uint8_t> out(in.size(), 0);
        FrameResizeParams p = Params(64, 32, 64, 32, 1);
        p.interpolation = interpolation;
        ResizePlanarFrame(in.data(), out.data(), nullptr, p);
        EXPECT_EQ(out, in) << interpolation;
    }
}

TEST(FrameResizer, ChromaSwapCrossesThePlanes)
{
    const auto in = FlatFrame(32, 16);
    for (bool swap : {false, true}) {
        std::vector<uint8_t> out(32 * 16 * 3 / 2, 0);
        FrameResizeParams p = Params(32, 16, 32, 16, 0);
        p.chromaSwap = swap;
        ResizePlanarFrame(in.data(), out.data(), nullptr, p);
        // Luma takes 32 * 16 = 512 bytes and a chroma plane 16 * 8 = 128, so these are the first
        // bytes of the two chroma planes.
        EXPECT_EQ(out[32 * 16], swap ? 90 : 50);
        EXPECT_EQ(out[32 * 16 + 16 * 8], swap ? 50 : 90);
    }
}

TEST(FrameResizer, OddOutputHeightKeepsChromaInItsPlane)
{
    // At 15 rows the second chroma plane starts 16 * 15 / 2 = 120 bytes after the first, while a
    // plane holds only 15 / 2 = 7 whole rows, 112 bytes. An eighth row of the first plane would
    // run 8 bytes into the second.
    const auto in = FlatFrame(32, 16);
    const int ow = 32, oh = 15;
    // Planes laid out as the output frame's: second chroma (stride / 2) * oh / 2 after the first.
    std::vector<uint8_t> out(ow * oh + 2 * (ow / 2) * oh / 2 + 64, 0xEE);
    ResizePlanarFrame(in.data(), out.data(), nullptr, Params(32, 16, ow, oh, 0));
    const uint8_t* u = out.data() + ow * oh;
    const uint8_t* v = u + (ow / 2) * oh / 2;
    for (int i = 0; i < (ow / 2) * (oh / 2); ++i)
        ASSERT_EQ(u[i], 50) << i;
    for (int i = 0; i < (ow / 2) * (oh / 2); ++i)
        ASSERT_EQ(v[i], 90) << i;
    // The first byte after the seventh row of the second plane still has its fill, so no eighth
    // row was written there.
    EXPECT_EQ(v[(ow / 2) * (oh / 2)], 0xEE);
}

TEST(FrameResizer, Yuy2InputIsSplitToPlanar)
{
    const int w = 16, h = 8;
    std::vector<uint8_t> packed(w * h * 2);
    // Each four bytes are Y, U, Y, V for two pixels. The two luma values differ so that a swapped
    // order shows; chroma is the same in all rows, so the result does not depend on how two rows
    // become one.
    for (size_t i = 0; i < packed.size(); i += 4) {
        packed[i] = 100;
        packed[i + 1] = 40;
        packed[i + 2] = 101;
        packed[i + 3] = 80;
    }
    // Holds the planar frame split from the packed one, which is then resized, so it must be
    // supplied when yuy2Input is set.
    std::vector<uint8_t> conv(Yuy2ConversionBytes(w, h));
    std::vector<uint8_t> out(w * h * 3 / 2, 0);
    FrameResizeParams p = Params(w, h, w, h, 0);
    p.yuy2Input = true;
    ResizePlanarFrame(packed.data(), out.data(), conv.data(), p);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[1], 101);
    for (int i = 0; i < w * h / 4; ++i) {
        ASSERT_EQ(out[w * h + i], 40);
        ASSERT_EQ(out[w * h + w * h / 4 + i], 80);
    }
}

TEST(FrameResizer, RgbKeepsWhatTheBarsHeld)
{
    // Rows of 8 and 16 pixels take 24 and 48 bytes, already multiples of 4, so pixel x of the
    // first row starts at byte 3 * x. Unlike the planar bars, the RGB bars are not cleared.
    std::vector<uint8_t> in(8 * 8 * 3, 9);
    std::vector<uint8_t> out(16 * 8 * 3, 0xEE);
    ResizeRgbFrame(in.data(), out.data(), Params(8, 8, 16, 8, 2));  // pillarbox: 8 wide at offset 4
    EXPECT_EQ(out[3 * 3], 0xEE);
    EXPECT_EQ(out[4 * 3], 9);
    EXPECT_EQ(out[11 * 3 + 2], 9);
    EXPECT_EQ(out[12 * 3], 0xEE);
}

// RGB24 rows are DIB rows, padded to 4 bytes: each row of a grey ramp
// stays one grey, whether scaled or copied, and the padding is not
// written. Widths 426 and 854 pad by 2 bytes, 428 by none.
TEST(FrameResizer, RgbRowsArePaddedDibRows)
{
    struct Case {
        int iw, ih, ow, oh;
        long mode;
    };
    const Case cases[] = {{426, 240, 426, 240, 0},
                          {426, 240, 854, 480, 0},
                          {854, 480, 426, 240, 0},
                          {428, 240, 428, 240, 0},
                          {426, 240, 428, 240, 1}};
    for (const Case& c : cases) {
        // 426 pixels take 1278 bytes in a pitch of 1280, and 854 take 2562 in 2564.
        const int inPitch = RgbPitch(c.iw), outPitch = RgbPitch(c.ow);
        EXPECT_EQ(inPitch % 4, 0);
        // Input padding has its own value, and row r holds r modulo 256. A pitch wrong by 2 bytes
        // would move the reading point further in each row and mix padding or the next grey into
        // it.
        std::vector<uint8_t> in(static_cast<size_t>(inPitch) * c.ih, 0xEE);
        for (int r = 0; r < c.ih; ++r)
            std::fill(in.begin() + r * inPitch, in.begin() + r * inPitch + 3 * c.iw, static_cast<uint8_t>(r));
        std::vector<uint8_t> out(static_cast<size_t>(outPitch) * c.oh, 0x11);
        ResizeRgbFrame(in.data(), out.data(), Params(c.iw, c.ih, c.ow, c.oh, c.mode));
        int mixed = 0;
        for (int r = 0; r < c.oh; ++r) {
            const uint8_t* row = out.data() + static_cast<size_t>(r) * outPitch;
            // Mode 1 leaves bars that keep the 0x11 fill, so only the picture columns are
            // compared: 426 pixels in 428 start at pixel 1.
            const int first = c.mode == 1 ? (c.ow - c.iw) / 2 : 0, count = c.mode == 1 ? c.iw : c.ow;
            for (int x = first * 3; x < (first + count) * 3; ++x)
                if (row[x] != row[first * 3]) {
                    // One count per row, however many of its bytes differ.
                    ++mixed;
                    break;
                }
            for (int x = 3 * c.ow; x < outPitch; ++x)
                EXPECT_EQ(row[x], 0x11) << c.iw << " -> " << c.ow << ": padding of row " << r;
        }
        EXPECT_EQ(mixed, 0) << c.iw << "x" << c.ih << " -> " << c.ow << "x" << c.oh << ": rows not one grey";
    }
}

}  // namespace
