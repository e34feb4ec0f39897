// Output conversion: plane placement of every layout, the width rounded up
// to 8, RGB bottom-up and its black fallback, "VY16", the host copy, the
// refusal of samples too small (guard page) and the format templates.
#include <gtest/gtest.h>

#include <DShowBase.h>
#include <dvdmedia.h>
#include <uuids.h>
#include <string.h>

#include <vector>

#include <GuardedBuffer.h>
#include <MediaType.h>
#include <dshow_subtypes.h>

#include "FrameConverter.h"
#include "YuvToRgbRowPair.h"

namespace {

// The array reference of length 5 admits only four-character literals plus their terminator. The
// first character lands in the lowest byte, so "YV12" gives 0x32315659, the value biCompression
// holds for that format.
constexpr uint32_t FourCC(const char (&s)[5])
{
    // Each character passes through uint8_t first, so a negative char can't sign-extend into the
    // bytes above it.
    return (uint32_t)(uint8_t)s[0] | (uint32_t)(uint8_t)s[1] << 8 | (uint32_t)(uint8_t)s[2] << 16 |
           (uint32_t)(uint8_t)s[3] << 24;
}

// A picture whose every sample tells its plane, row and column.
struct TestPicture {
    // pitch is the luma stride in bytes; both chroma planes use half of it, and half the height.
    int32_t w, h, pitch;
    std::vector<uint8_t> planes[3];
    TestPicture(int32_t width, int32_t height, int32_t pitch_) : w(width), h(height), pitch(pitch_)
    {
        // The 64 spare bytes keep reads that run past the end of the last row inside the vector,
        // as a converter that rounds the width up may do.
        planes[0].resize((size_t)pitch * h + 64);
        planes[1].resize((size_t)(pitch / 2) * (h / 2) + 64);
        planes[2].resize(planes[1].size());
        // Values stay in 16..234 and repeat only after 219 bytes. With a pitch of 48, a row
        // differs from the one above by 336 mod 219 = 117 steps, so a wrong row or stride shows
        // up.
        for (size_t i = 0; i < planes[0].size(); ++i)
            planes[0][i] = (uint8_t)(16 + (i * 7) % 219);
        // U runs over 40..209 and V counts down from 200 to 35, so swapped chroma planes give
        // different bytes at nearly the same positions.
        for (size_t i = 0; i < planes[1].size(); ++i) {
            planes[1][i] = (uint8_t)(40 + (i * 3) % 170);
            planes[2][i] = (uint8_t)(200 - (i * 5) % 170);
        }
    }
    uint8_t Y(int r, int x) const { return planes[0][(size_t)r * pitch + x]; }
    uint8_t U(int r, int x) const { return planes[1][(size_t)r * (pitch / 2) + x]; }
    uint8_t V(int r, int x) const { return planes[2][(size_t)r * (pitch / 2) + x]; }
    // The result points into this object's vectors and owns nothing, so the TestPicture must
    // outlive each use of it.
    SourcePicture Source() const
    {
        SourcePicture s = {};
        for (int c = 0; c < 3; ++c)
            s.planes[c] = planes[c].data();
        s.width = w;
        s.height = h;
        s.pitch = pitch;
        return s;
    }
};

OutputLayout Layout(const char (&fourcc)[5], int32_t width, int32_t height, int32_t bits)
{
    return {width, height, bits, FourCC(fourcc), false, false};
}
// The sign of height carries the row order: positive is bottom-up, negative is top-down, as in a
// BITMAPINFOHEADER.
OutputLayout RgbLayout(int32_t width, int32_t height, int32_t bits)
{
    return {width, height, bits, BI_RGB, false, false};
}

}  // namespace

TEST(FrameConverter, PlanarLayoutsPlaceTheirPlanes)
{
    // Width 32, source pitch 48 and output stride 40 all differ, so using one in place of another
    // moves the samples and fails the comparison.
    const TestPicture p(32, 16, 48);
    struct Case {
        const char* name;
        OutputLayout layout;
        bool vFirst;
    } cases[] = {{"YV12", Layout("YV12", 40, 16, 12), true},
                 {"I420", Layout("I420", 40, 16, 12), false},
                 {"IYUV", Layout("IYUV", 40, 16, 12), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t s = 40, h = 16;
        std::vector<uint8_t> out(RequiredSampleBytes(c.layout, p.w, h), 0xEE);
        // For stride 40 and height 16 this is 800 + 8 * 20 = 960 bytes: 640 of luma and two chroma
        // planes of 160.
        ASSERT_EQ(out.size(), (size_t)(s * 5 * h / 4 + (h / 2) * (s / 2)));
        ASSERT_TRUE(ConvertToOutputSample(out.data(), out.size(), c.layout, p.Source(), nullptr));
        const uint8_t* second = out.data() + s * h;
        // The third plane starts at 40 * 5 * 16 / 4 = 800, which is 640 bytes of luma plus the 160
        // of the second plane.
        const uint8_t* third = out.data() + s * 5 * h / 4;
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < p.w; ++x)
                ASSERT_EQ(out[r * s + x], p.Y(r, x));
        // Chroma rows are 20 bytes apart in the output but 24 in the source. Only the 16 columns
        // of real picture are compared; the padding up to the stride is left unchecked.
        for (int r = 0; r < h / 2; ++r)
            for (int x = 0; x < p.w / 2; ++x) {
                ASSERT_EQ(second[r * s / 2 + x], c.vFirst ? p.V(r, x) : p.U(r, x));
                ASSERT_EQ(third[r * s / 2 + x], c.vFirst ? p.U(r, x) : p.V(r, x));
            }
    }
}

TEST(FrameConverter, WidthIsRoundedUpToEightFromTheBytesAfterTheRow)
{
    // 718 pixels: each row gets 720, the two extra from the source row's tail.
    const TestPicture p(718, 4, 736);
    const OutputLayout layout = Layout("YUY2", 720, 4, 16);
    std::vector<uint8_t> out(RequiredSampleBytes(layout, p.w, p.h));
    // Three full strides of 1,440 bytes plus a last row that also counts 720 pixels, not 718:
    // 5,760 bytes in all.
    ASSERT_EQ(out.size(), (size_t)(3 * 1440 + 1440));
    ASSERT_TRUE(ConvertToOutputSample(out.data(), out.size(), layout, p.Source(), nullptr));
    // YUY2 stores luma in the even bytes, so pixel x has its luma at 2 * x. Columns 718 and 719
    // lie within the source pitch of 736 and hold known pattern values.
    EXPECT_EQ(out[2 * 718], p.Y(0, 718));
    EXPECT_EQ(out[2 * 719], p.Y(0, 719));
}

TEST(FrameConverter, RgbIsBottomUpUnlessTheHeightIsNegative)
{
    const TestPicture p(16, 4, 16);
    for (int32_t sign : {1, -1}) {
        SCOPED_TRACE(sign);
        const OutputLayout layout = RgbLayout(16, 4 * sign, 32);
        std::vector<uint8_t> out(RequiredSampleBytes(layout, p.w, p.h));
        ASSERT_TRUE(ConvertToOutputSample(out.data(), out.size(), layout, p.Source(), nullptr));
        for (int r = 0; r < 4; ++r) {
            uint8_t bgr[3];
            // The expected colour comes from the single-pixel conversion. Pixel 3 of row r takes
            // chroma column 3 / 2 = 1 and chroma row r / 2, since each chroma sample covers a 2x2
            // block.
            rowconv::YuvToBgr(p.Y(r, 3), p.U(r / 2, 1), p.V(r / 2, 1), bgr);
            // Rows are 16 * 4 = 64 bytes. With a positive height source row 0 sits in the last
            // output row, at byte 192; with a negative height it sits at byte 0.
            const uint8_t* px = out.data() + (sign > 0 ? 3 - r : r) * 64 + 3 * 4;
            EXPECT_EQ(0, memcmp(px, bgr, 3)) << "row " << r;
            EXPECT_EQ(px[3], 0);
        }
    }
}

// The subtype decides what the bit count does not: ARGB32 pixels are
// opaque, and 16 bits are RGB555 or RGB565 by the subtype, with either
// compression (a downstream that retypes a sample picks either).
TEST(FrameConverter, RgbFormFollowsTheSubtype)
{
    const TestPicture p(16, 4, 16);
    struct Case {
        const GUID* subtype;
        WORD bits;
        DWORD compression;
        YuvToRgbRowPair rows;  // the plain form of the pixels expected
        int alpha;             // the fourth byte of a 32-bit pixel, -1 for none
    } cases[] = {
        {&MEDIASUBTYPE_ARGB32, 32, BI_RGB, rowconv::I420ToRgb32RowPair, 0xFF},
        {&MEDIASUBTYPE_ARGB32, 32, BI_BITFIELDS, rowconv::I420ToRgb32RowPair, 0xFF},
        {&MEDIASUBTYPE_RGB32, 32, BI_RGB, rowconv::I420ToRgb32RowPair, 0},
        {&MEDIASUBTYPE_RGB555, 16, BI_RGB, rowconv::I420ToRgb555RowPair, -1},
        {&MEDIASUBTYPE_RGB555, 16, BI_BITFIELDS, rowconv::I420ToRgb555RowPair, -1},
        {&MEDIASUBTYPE_RGB565, 16, BI_RGB, rowconv::I420ToRgb565RowPair, -1},
    };
    for (const Case& c : cases) {
        CMediaType mt;
        mt.SetType(&MEDIATYPE_Video);
        mt.SetSubtype(c.subtype);
        mt.SetFormatType(&FORMAT_VideoInfo);
        // The buffer is 88 bytes and ends with the BITMAPINFOHEADER, so even the BI_BITFIELDS
        // cases carry no colour masks. The pixel form has to come from the subtype.
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
        memset(vih, 0, sizeof *vih);
        vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih->bmiHeader.biWidth = 16;
        vih->bmiHeader.biHeight = -4;  // top-down: rows in the source's order
        vih->bmiHeader.biBitCount = c.bits;
        vih->bmiHeader.biCompression = c.compression;
        const OutputLayout layout = LayoutOf(&mt);
        // The 0x55 fill makes a byte the conversion leaves unwritten show up in the full
        // comparison below, the fourth byte of each 32-bit pixel included.
        std::vector<uint8_t> out(RequiredSampleBytes(layout, p.w, p.h), 0x55);
        ASSERT_TRUE(ConvertToOutputSample(out.data(), out.size(), layout, p.Source(), nullptr));
        const size_t row = 16 * c.bits / 8;
        std::vector<uint8_t> want(out.size());
        // The row functions convert two luma rows against one shared chroma row, hence the step of
        // 2. The last argument counts pixel pairs: 8 pairs make the 16 pixels.
        for (int r = 0; r < 4; r += 2)
            c.rows(&want[r * row], &want[(r + 1) * row], p.planes[0].data() + r * 16, p.planes[0].data() + (r + 1) * 16,
                   p.planes[1].data() + r / 2 * 8, p.planes[2].data() + r / 2 * 8, 8);
        // The plain 32-bit form serves both RGB32 and ARGB32, so the expected fourth byte (offsets
        // 3, 7, 11 and so on) is set here from the case. A 16-bit pixel has no such byte and skips
        // this.
        if (c.alpha >= 0)
            for (size_t i = 3; i < want.size(); i += 4)
                want[i] = static_cast<uint8_t>(c.alpha);
        EXPECT_EQ(out, want) << c.bits << " bits, compression " << c.compression;
    }
}

TEST(FrameConverter, RgbOfAnOddHeightIsBlack)
{
    // Rows are converted in pairs that share chroma, and five rows can't be paired. The call still
    // succeeds and the whole sample is zero, which the 0x55 fill makes visible.
    const TestPicture p(16, 5, 16);
    const OutputLayout layout = RgbLayout(16, 5, 24);
    std::vector<uint8_t> out(RequiredSampleBytes(layout, p.w, p.h), 0x55);
    ASSERT_TRUE(ConvertToOutputSample(out.data(), out.size(), layout, p.Source(), nullptr));
    for (uint8_t b : out)
        ASSERT_EQ(b, 0);
}

TEST(FrameConverter, Vy16WidensEverySample)
{
    const TestPicture p(720, 4, 720);
    const OutputLayout layout = Layout("VY16", 720, 4, 48);
    std::vector<uint8_t> out(RequiredSampleBytes(layout, p.w, p.h));
    // Four luma rows of 720 samples take 1,440 bytes each. The two chroma planes have two rows of
    // 360 samples, 720 bytes each, for 8,640 bytes in all.
    ASSERT_EQ(out.size(), (size_t)(4 * 1440 + 2 * 2 * 720));
    ASSERT_TRUE(ConvertToOutputSample(out.data(), out.size(), layout, p.Source(), nullptr));
    const uint16_t* s = reinterpret_cast<const uint16_t*>(out.data());
    EXPECT_EQ(s[720 + 5], p.Y(1, 5));      // row 1 starts 1,440 bytes in
    EXPECT_EQ(s[4 * 720 + 3], p.U(0, 3));  // U right behind the last luma row
    // V follows U's two rows of 360 samples, so it begins at sample 2,880 + 720 = 3,600.
    EXPECT_EQ(s[4 * 720 + 2 * 360 + 3], p.V(0, 3));
    // The 8-bit value sits in the low byte of each sample with the high byte zero; it isn't scaled
    // up to 16 bits.
    for (size_t i = 0; i < out.size() / 2; ++i)
        ASSERT_LT(s[i], 256);
}

namespace {
// The callback is a plain function that is handed a null reserved pointer, so it counts through
// this global. The test must reset it before each case.
int g_hostCopies = 0;
int __cdecl CountingCopy(void* reserved, int32_t w, int32_t h, uint8_t* dy, uint8_t* du, uint8_t* dv, int32_t dp,
                         const uint8_t* sy, const uint8_t* su, const uint8_t* sv, int32_t sp)
{
    EXPECT_EQ(reserved, nullptr);
    ++g_hostCopies;
    // Forwarding to the default copy returns its success value, so the conversion carries on as it
    // would without a host.
    return DefaultFrameCopy(nullptr, w, h, dy, du, dv, dp, sy, su, sv, sp);
}
}  // namespace

// The host function gets all three planes in one call, so a planar conversion counts one copy, not
// three. The other layouts interleave or widen samples and must not reach it.
TEST(FrameConverter, HostCopyServesThePlanarLayoutsOnly)
{
    const TestPicture p(16, 4, 16);
    const struct {
        OutputLayout layout;
        int copies;
    } cases[] = {{Layout("YV12", 16, 4, 12), 1}, {Layout("I420", 16, 4, 12), 1}, {Layout("IYUV", 16, 4, 12), 1},
                 {Layout("YUY2", 16, 4, 16), 0}, {RgbLayout(16, 4, 32), 0},      {Layout("VY16", 16, 4, 48), 0}};
    for (const auto& c : cases) {
        g_hostCopies = 0;
        std::vector<uint8_t> out(RequiredSampleBytes(c.layout, p.w, p.h));
        ASSERT_TRUE(ConvertToOutputSample(out.data(), out.size(), c.layout, p.Source(), CountingCopy));
        EXPECT_EQ(g_hostCopies, c.copies) << c.layout.compression;
    }
}

TEST(FrameConverter, ASampleTooSmallIsNotWritten)
{
    // Every layout needs its last byte: one fewer is refused, and with the
    // exact size nothing reaches the guard page.
    const TestPicture p(720, 16, 720);
    // The list mixes planar, packed, widened and RGB layouts. The RGB ones include both row
    // orders, because bottom-up writes the first source row at the end of the buffer and top-down
    // writes the last one there.
    const OutputLayout layouts[] = {Layout("YV12", 720, 16, 12), Layout("I420", 720, 16, 12),
                                    Layout("YUY2", 720, 16, 16), Layout("VY16", 720, 16, 48),
                                    RgbLayout(720, 16, 32),      RgbLayout(720, 16, 24),
                                    RgbLayout(720, -16, 16)};
    for (const OutputLayout& layout : layouts) {
        const size_t need = RequiredSampleBytes(layout, p.w, p.h);
        mvxtest::GuardedBuffer exact(need);
        EXPECT_TRUE(ConvertToOutputSample(exact.data(), need, layout, p.Source(), nullptr));
        // The check must come before any writing: the first byte still holding 0x77 shows that a
        // refused call didn't start on the sample.
        mvxtest::GuardedBuffer small(need - 1);
        memset(small.data(), 0x77, need - 1);
        EXPECT_FALSE(ConvertToOutputSample(small.data(), need - 1, layout, p.Source(), nullptr));
        EXPECT_EQ(small.data()[0], 0x77);
    }
}

TEST(FrameConverter, DefaultCopyRefusesAnOddWidth)
{
    const TestPicture p(16, 4, 16);
    // The three destinations share one buffer: 64 bytes of luma (16 * 4), then U at 64 and V at
    // 80, each 8 * 2 bytes.
    std::vector<uint8_t> d(256, 1);
    // A return of 0 means refusal, and the destination's first byte must keep its fill.
    EXPECT_EQ(DefaultFrameCopy(nullptr, 15, 4, d.data(), d.data() + 64, d.data() + 80, 16, p.planes[0].data(),
                               p.planes[1].data(), p.planes[2].data(), 16),
              0);
    EXPECT_EQ(d[0], 1);
}

TEST(FrameConverter, CompleteOutputFormatAddsOrCutsTheMasks)
{
    struct Case {
        const GUID* subtype;
        const GUID* format;
        DWORD compression;
        // Sizes are in bytes. VIDEOINFOHEADER is 88 and VIDEOINFOHEADER2 is 112; three DWORD masks
        // add 12, giving 100 and 124.
        ULONG before, after;
        DWORD masks[3];
    } cases[] = {
        {&MEDIASUBTYPE_RGB565, &FORMAT_VideoInfo, BI_BITFIELDS, 88, 100, {0xF800, 0x7E0, 0x1F}},
        {&MEDIASUBTYPE_RGB32, &FORMAT_VideoInfo2, BI_BITFIELDS, 112, 124, {0xFF0000, 0xFF00, 0xFF}},
        {&MEDIASUBTYPE_YV12, &FORMAT_VideoInfo, FourCC("YV12"), 100, 88, {}},
        {&MEDIASUBTYPE_RGB24, &FORMAT_VideoInfo2, BI_RGB, 124, 112, {}},
        {&MEDIASUBTYPE_RGB565, &FORMAT_VideoInfo, FourCC("YUY2"), 88, 88, {}},  // no template: unchanged
    };
    for (const Case& c : cases) {
        CMediaType mt;
        mt.SetType(&MEDIATYPE_Video);
        mt.SetSubtype(c.subtype);
        mt.SetFormatType(c.format);
        BYTE* f = mt.AllocFormatBuffer(c.before);
        // The bitmap header starts 48 bytes into VIDEOINFOHEADER and 72 into VIDEOINFOHEADER2; its
        // own 40 bytes make up the rest.
        const ULONG header = *c.format == FORMAT_VideoInfo ? 48 : 72;
        BITMAPINFOHEADER* bih = reinterpret_cast<BITMAPINFOHEADER*>(f + header);
        bih->biSize = 40;
        bih->biWidth = 720;
        bih->biCompression = c.compression;
        CompleteOutputFormat(&mt);
        ASSERT_EQ(mt.FormatLength(), c.after);
        // The header is found again through Format(), because a change of length may move the
        // block and leave bih dangling. The width must survive that change.
        EXPECT_EQ(reinterpret_cast<BITMAPINFOHEADER*>(mt.Format() + header)->biWidth, 720);
        // The masks are the last 12 bytes of a grown format. Where the format was cut or left
        // alone there are none to compare.
        if (c.after > c.before) {
            EXPECT_EQ(0, memcmp(mt.Format() + c.after - 12, c.masks, 12));
        }
    }
}

TEST(RowConverters, EverySimdFormWritesThePlainFormsBytes)
{
    // Every luma value against a spread of chroma pairs.
    const int pairs = 128;
    std::vector<uint8_t> y1(2 * pairs), y2(2 * pairs), u(pairs), v(pairs);
    const struct {
        YuvToRgbRowPair plain, simd;
        int bytes;
    } forms[] = {{rowconv::I420ToRgb32RowPair, rowconv::I420ToRgb32RowPairMmx, 4},
                 {rowconv::I420ToRgb32RowPair, rowconv::I420ToRgb32RowPairSse, 4},
                 {rowconv::I420ToRgb24RowPair, rowconv::I420ToRgb24RowPairMmx, 3},
                 {rowconv::I420ToRgb24RowPair, rowconv::I420ToRgb24RowPairSse, 3}};
    for (int round = 0; round < 16; ++round) {
        for (int i = 0; i < 2 * pairs; ++i) {
            y1[i] = (uint8_t)(i + round);
            y2[i] = (uint8_t)(255 - i - round * 7);
        }
        for (int k = 0; k < pairs; ++k) {
            u[k] = (uint8_t)(k * 2 + round * 16);
            v[k] = (uint8_t)(255 - k * 2 + round * 5);
        }
        for (const auto& f : forms) {
            std::vector<uint8_t> a1(2 * pairs * f.bytes), a2(a1.size()), b1(a1.size()), b2(a1.size());
            f.plain(a1.data(), a2.data(), y1.data(), y2.data(), u.data(), v.data(), pairs);
            f.simd(b1.data(), b2.data(), y1.data(), y2.data(), u.data(), v.data(), pairs);
            // MMX registers share their state with the x87 unit. It has to be released before
            // later code does floating-point work, so this comes ahead of the assertion.
            rowconv::EndMmxRows(true);
            // Both rows are compared with the plain form byte for byte; a rounding difference of 1
            // fails.
            ASSERT_TRUE(a1 == b1 && a2 == b2) << "round " << round << ", " << f.bytes << " bytes";
        }
    }
}
