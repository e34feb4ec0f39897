// Picture geometry and bitmap headers of the four video format blocks.
#include <gtest/gtest.h>

#include <cstring>

#include <DShowBase.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <VideoGeometry.h>

namespace {

// Builds a type with a zeroed format block, so only the fields given here are set. A negative
// height marks a top-down picture.
CMediaType VideoInfo(LONG w, LONG h, LONG xPels = 0, LONG yPels = 0)
{
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetFormatType(&FORMAT_VideoInfo);
    auto* v = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    std::memset(v, 0, sizeof *v);
    v->bmiHeader.biWidth = w;
    v->bmiHeader.biHeight = h;
    v->bmiHeader.biXPelsPerMeter = xPels;
    v->bmiHeader.biYPelsPerMeter = yPels;
    return mt;
}

// The bitmap is fixed at 100 x 100 with aspect 1:1, while w, h and the aspect code go only into
// the sequence header. A result of 100 therefore shows that the header was not used.
CMediaType Mpeg2Video(LONG w, LONG h, int aspectCode, bool withHeader)
{
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetFormatType(&FORMAT_MPEG2Video);
    // The structure ends in a single DWORD of sequence header, so 8 more bytes make room for the
    // 12 written below.
    const ULONG size = sizeof(MPEG2VIDEOINFO) + 8;
    auto* m = reinterpret_cast<MPEG2VIDEOINFO*>(mt.AllocFormatBuffer(size));
    std::memset(m, 0, size);
    m->hdr.bmiHeader.biWidth = 100;
    m->hdr.bmiHeader.biHeight = 100;
    m->hdr.dwPictAspectRatioX = 1;
    m->hdr.dwPictAspectRatioY = 1;
    if (withHeader) {
        m->cbSequenceHeader = 12;
        BYTE* s = reinterpret_cast<BYTE*>(m->dwSequenceHeader);
        // After the start code come width and height, 12 bits each: 720 x 480 is 0x2D0 and 0x1E0,
        // packed as 2D 01 E0. The next byte holds the aspect code in its upper half.
        const BYTE seq[12] = {
            0, 0, 1, 0xB3, BYTE(w >> 4), BYTE(((w & 15) << 4) | (h >> 8)), BYTE(h & 255), BYTE((aspectCode << 4) | 3),
            0, 0, 0, 0};
        std::memcpy(s, seq, sizeof seq);
    }
    return mt;
}

TEST(VideoGeometry, SizesAndAspectsOfTheFormatBlocks)
{
    struct Case {
        const char* what;
        CMediaType mt;
        int w, h, ax, ay;
    };
    // Aspects come out in lowest terms. With pels per metre, 720 / 15 = 48 and 576 / 16 = 36 give
    // 4:3; without them, 720 x 576 is divided by 144 to give 5:4.
    Case cases[] = {
        {"no pels per metre: the picture's own shape, reduced", VideoInfo(720, 576), 720, 576, 5, 4},
        {"top-down picture", VideoInfo(352, -288), 352, 288, 11, 9},
        {"pels per metre give the display aspect", VideoInfo(720, 576, 15, 16), 720, 576, 4, 3},
        {"sequence header aspect code 3", Mpeg2Video(720, 480, 3, true), 720, 480, 16, 9},
        {"sequence header aspect code 1: the picture size", Mpeg2Video(704, 576, 1, true), 704, 576, 11, 9},
        {"MPEG-2 block without a header keeps the bitmap", Mpeg2Video(0, 0, 0, false), 100, 100, 1, 1},
    };
    for (Case& c : cases) {
        PictureGeometry g;
        ASSERT_TRUE(GeometryOf(&c.mt, &g)) << c.what;
        EXPECT_EQ(g.width, c.w) << c.what;
        EXPECT_EQ(g.height, c.h) << c.what;
        EXPECT_EQ(g.aspectX, c.ax) << c.what;
        EXPECT_EQ(g.aspectY, c.ay) << c.what;
    }
}

TEST(VideoGeometry, OtherFormatsHaveNoPictureOrHeader)
{
    CMediaType wave;
    wave.SetType(&MEDIATYPE_Audio);
    wave.SetFormatType(&FORMAT_WaveFormatEx);
    wave.AllocFormatBuffer(sizeof(WAVEFORMATEX));
    PictureGeometry g;
    // A marker: a refused type must leave the caller's geometry untouched.
    g.width = 7;
    EXPECT_FALSE(GeometryOf(&wave, &g));
    EXPECT_EQ(g.width, 7);
    EXPECT_EQ(BitmapHeaderOf(&wave).biWidth, 0);
    // A sequence header length beyond the block is not believed (it once
    // wrapped around and sent the reader past the block's end).
    CMediaType lying = Mpeg2Video(720, 480, 3, true);
    reinterpret_cast<MPEG2VIDEOINFO*>(lying.pbFormat)->cbSequenceHeader = 0xFFFFFFFF;
    ASSERT_TRUE(GeometryOf(&lying, &g));
    // With the header ignored, size and aspect fall back to the bitmap's 100 x 100 and 1:1.
    EXPECT_EQ(g.width, 100);
    EXPECT_EQ(g.aspectX, 1);
    // A short block states no header rather than reading past it.
    CMediaType cut = VideoInfo(720, 576);
    // The bitmap header takes bytes 48 to 87 of the block, so 60 cuts through it. The width itself
    // still lies inside, yet the header counts only when it is whole.
    cut.cbFormat = 60;
    EXPECT_EQ(BitmapHeaderOf(&cut).biWidth, 0);
    EXPECT_FALSE(GeometryOf(&cut, &g));
}

}  // namespace
