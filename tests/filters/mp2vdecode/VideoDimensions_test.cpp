// Frame size and picture aspect from video media types.
#include <gtest/gtest.h>
#include <windows.h>
#include <strmif.h>
#include <amvideo.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <vector>

#include "VideoDimensions.h"

namespace {

struct Dimensions {
    bool ok;
    int32_t width, height, aspectX, aspectY;
};

// The media type points straight into the caller's block, so cbFormat is exactly the vector's size
// and an empty vector becomes a null pointer with length 0.
Dimensions Get(const GUID& format, std::vector<BYTE>& block)
{
    AM_MEDIA_TYPE mt = {};
    mt.majortype = MEDIATYPE_Video;
    mt.formattype = format;
    mt.cbFormat = (ULONG)block.size();
    mt.pbFormat = block.empty() ? nullptr : block.data();
    // Left uninitialised on purpose of the checks below: the zeros expected after a refusal have
    // to be written by GetVideoDimensions itself.
    Dimensions d;
    d.ok = GetVideoDimensions(&mt, &d.width, &d.height, &d.aspectX, &d.aspectY);
    return d;
}

// Packs the two sizes as 12 bits each, so both must stay below 4096. For 352x288 (0x160, 0x120)
// the three bytes after the start code are 16 01 20. The aspect code fills the high half of the
// eighth byte.
std::vector<BYTE> SequenceHeader(int width, int height, int aspectCode)
{
    return {0x00,
            0x00,
            0x01,
            0xB3,
            (BYTE)(width >> 4),
            (BYTE)(((width & 15) << 4) | (height >> 8)),
            (BYTE)(height & 0xFF),
            (BYTE)((aspectCode << 4) | 3),
            0x12,
            0x34,
            0x56,
            0x78};
}

std::vector<BYTE> VideoInfo(int width, int height, int xPels, int yPels)
{
    // The vector starts out zeroed, so each field not set below reads as 0.
    std::vector<BYTE> block(sizeof(VIDEOINFOHEADER));
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(block.data());
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = width;
    vih->bmiHeader.biHeight = height;
    vih->bmiHeader.biXPelsPerMeter = xPels;
    vih->bmiHeader.biYPelsPerMeter = yPels;
    return block;
}

std::vector<BYTE> VideoInfo2(int width, int height, DWORD ax, DWORD ay)
{
    std::vector<BYTE> block(sizeof(VIDEOINFOHEADER2));
    auto* vih = reinterpret_cast<VIDEOINFOHEADER2*>(block.data());
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = width;
    vih->bmiHeader.biHeight = height;
    vih->dwPictAspectRatioX = ax;
    vih->dwPictAspectRatioY = ay;
    return block;
}

std::vector<BYTE> Mpeg1(int width, int height, const std::vector<BYTE>& seq, DWORD declared)
{
    // The block ends right behind the sequence bytes. The declared length is passed separately so
    // that a test can make it shorter or longer than what is really there.
    std::vector<BYTE> block(offsetof(MPEG1VIDEOINFO, bSequenceHeader) + seq.size());
    auto* info = reinterpret_cast<MPEG1VIDEOINFO*>(block.data());
    info->hdr.bmiHeader.biWidth = width;
    info->hdr.bmiHeader.biHeight = height;
    info->cbSequenceHeader = declared;
    memcpy(block.data() + offsetof(MPEG1VIDEOINFO, bSequenceHeader), seq.data(), seq.size());
    return block;
}

std::vector<BYTE> Mpeg2(int width, int height, DWORD ax, DWORD ay, const std::vector<BYTE>& seq, DWORD declared)
{
    // Sized like the MPEG-1 block: an empty seq gives the smallest block that is still accepted,
    // with nothing behind the fixed fields.
    std::vector<BYTE> block(offsetof(MPEG2VIDEOINFO, dwSequenceHeader) + seq.size());
    auto* info = reinterpret_cast<MPEG2VIDEOINFO*>(block.data());
    info->hdr.bmiHeader.biWidth = width;
    info->hdr.bmiHeader.biHeight = height;
    info->hdr.dwPictAspectRatioX = ax;
    info->hdr.dwPictAspectRatioY = ay;
    info->cbSequenceHeader = declared;
    memcpy(block.data() + offsetof(MPEG2VIDEOINFO, dwSequenceHeader), seq.data(), seq.size());
    return block;
}

void ExpectDimensions(const Dimensions& d, int w, int h, int ax, int ay)
{
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(w, d.width);
    EXPECT_EQ(h, d.height);
    EXPECT_EQ(ax, d.aspectX);
    EXPECT_EQ(ay, d.aspectY);
}

TEST(VideoDimensions, BitmapHeaderTypes)
{
    struct Case {
        const char* what;
        GUID format;
        std::vector<BYTE> block;
        int w, h, ax, ay;
    };
    // Expected ratios are in lowest terms: 720:576 divides by 144 to 5:4, and 1024:576 by 64 to
    // 16:9. With densities 3 and 4 the ratio is 640 * 4 : 480 * 3 = 2560:1440, again 16:9. A
    // negative height has to come back positive.
    std::vector<Case> cases = {
        {"pels per metre 0: the frame's ratio", FORMAT_VideoInfo, VideoInfo(720, 576, 0, 0), 720, 576, 5, 4},
        {"top-down bitmap", FORMAT_VideoInfo, VideoInfo(720, -576, 0, 0), 720, 576, 5, 4},
        {"X term from the vertical density", FORMAT_VideoInfo, VideoInfo(640, 480, 3, 4), 640, 480, 16, 9},
        {"picture aspect of VIDEOINFOHEADER2", FORMAT_VideoInfo2, VideoInfo2(720, 576, 16, 9), 720, 576, 16, 9},
        {"aspect Y 0: the frame's ratio", FORMAT_VideoInfo2, VideoInfo2(720, 480, 16, 0), 720, 480, 3, 2},
        {"reduced", FORMAT_VideoInfo2, VideoInfo2(720, -576, 1024, 576), 720, 576, 16, 9},
        {"nothing at all: 0 : 0 left unreduced", FORMAT_VideoInfo, VideoInfo(0, 0, 0, 0), 0, 0, 0, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectDimensions(Get(c.format, c.block), c.w, c.h, c.ax, c.ay);
    }
}

TEST(VideoDimensions, MpegSequenceHeaderGoesFirst)
{
    struct Case {
        const char* what;
        GUID format;
        std::vector<BYTE> block;
        int w, h, ax, ay;
    };
    // Differs from a good header in the start code byte alone, so nothing else can be the reason
    // for ignoring it.
    std::vector<BYTE> notStart = SequenceHeader(352, 288, 8);
    notStart[3] = 0xB5;
    // The bitmap size differs from the one in the sequence header in each case that has one, so
    // the result shows which source was used. Where the header should win, the bitmap says 1x1.
    // The declared length of 7 stops just before the byte with the aspect code, although all 12
    // bytes are present. Code 8 must give 4:3, where the plain frame ratio of 352x288 would be
    // 11:9.
    std::vector<Case> cases = {
        {"MPEG-1 pel aspect 8", FORMAT_MPEGVideo, Mpeg1(1, 1, SequenceHeader(352, 288, 8), 12), 352, 288, 4, 3},
        {"MPEG-1 square pels", FORMAT_MPEGVideo, Mpeg1(1, 1, SequenceHeader(352, 240, 1), 12), 352, 240, 22, 15},
        {"MPEG-1 reserved code 15", FORMAT_MPEGVideo, Mpeg1(1, 1, SequenceHeader(352, 240, 15), 12), 352, 240, 22, 15},
        {"MPEG-1 7-byte header ignored", FORMAT_MPEGVideo, Mpeg1(720, 576, SequenceHeader(352, 288, 8), 7), 720, 576, 5,
         4},
        {"MPEG-1 wrong start code ignored", FORMAT_MPEGVideo, Mpeg1(720, 576, notStart, 12), 720, 576, 5, 4},
        {"MPEG-2 16:9", FORMAT_MPEG2Video, Mpeg2(1, 1, 4, 3, SequenceHeader(720, 480, 3), 12), 720, 480, 16, 9},
        {"MPEG-2 4:3", FORMAT_MPEG2Video, Mpeg2(1, 1, 0, 0, SequenceHeader(720, 576, 2), 12), 720, 576, 4, 3},
        {"MPEG-2 2.21:1", FORMAT_MPEG2Video, Mpeg2(1, 1, 0, 0, SequenceHeader(720, 576, 4), 12), 720, 576, 221, 100},
        {"MPEG-2 header without sequence: block values", FORMAT_MPEG2Video, Mpeg2(704, 576, 16, 9, {}, 0), 704, 576, 16,
         9},
    };
    // Codes 2, 3 and 4 are covered above. For these the block's own 16:9 must not be used either:
    // 720:480 reduces to 3:2.
    for (int code : {0, 1, 5, 9, 15})
        cases.push_back({"MPEG-2 square or unknown code: the frame's ratio", FORMAT_MPEG2Video,
                         Mpeg2(1, 1, 16, 9, SequenceHeader(720, 480, code), 12), 720, 480, 3, 2});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectDimensions(Get(c.format, c.block), c.w, c.h, c.ax, c.ay);
    }
}

TEST(VideoDimensions, OtherTypesAndShortBlocksAreRefused)
{
    std::vector<BYTE> wave(64, 0xFF);
    Dimensions d = Get(FORMAT_WaveFormatEx, wave);
    EXPECT_FALSE(d.ok);
    // The OR is 0 only if all four values are 0.
    EXPECT_EQ(0, d.width | d.height | d.aspectX | d.aspectY);

    struct Case {
        GUID format;
        size_t size;
    };
    // Each of the first four is one byte below the smallest accepted size. For the MPEG types that
    // limit is the offset of the sequence header, since a block without sequence bytes is valid.
    // The last entry is an empty block with a null pointer.
    const Case shortBlocks[] = {
        {FORMAT_VideoInfo, sizeof(VIDEOINFOHEADER) - 1},
        {FORMAT_VideoInfo2, sizeof(VIDEOINFOHEADER2) - 1},
        {FORMAT_MPEGVideo, offsetof(MPEG1VIDEOINFO, bSequenceHeader) - 1},
        {FORMAT_MPEG2Video, offsetof(MPEG2VIDEOINFO, dwSequenceHeader) - 1},
        {FORMAT_VideoInfo, 0},
    };
    for (const Case& c : shortBlocks) {
        // Filled with bytes that would give a size if they were read.
        std::vector<BYTE> block(c.size, 0x40);
        d = Get(c.format, block);
        EXPECT_FALSE(d.ok) << c.size;
        EXPECT_EQ(0, d.width | d.height | d.aspectX | d.aspectY);
    }
    EXPECT_FALSE(GetVideoDimensions(nullptr, &d.width, &d.height, &d.aspectX, &d.aspectY));
}

// A sequence header whose declared length runs past the format block is not
// read: the block's own values stand.
TEST(VideoDimensions, SequenceHeaderBeyondTheBlockIsIgnored)
{
    std::vector<BYTE> seq = SequenceHeader(352, 288, 3);
    // Twelve bytes are present but 200 are declared. Reading them anyway would give 352x288 at
    // 16:9 instead of the block's values.
    std::vector<BYTE> block = Mpeg2(720, 576, 4, 3, seq, 200);
    ExpectDimensions(Get(FORMAT_MPEG2Video, block), 720, 576, 4, 3);
    // A declared 8 bytes would be long enough to reach the aspect code, but only 6 are there, so
    // the length has to be checked against the block's end. This format block has no densities,
    // hence the frame's ratio 5:4.
    block = Mpeg1(720, 576, std::vector<BYTE>(seq.begin(), seq.begin() + 6), 8);
    ExpectDimensions(Get(FORMAT_MPEGVideo, block), 720, 576, 5, 4);
}

}  // namespace
