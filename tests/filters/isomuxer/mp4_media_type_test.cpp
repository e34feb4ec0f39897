// Codec identification of DirectShow media types and the track formats
// filled from them, as encoders upstream of the multiplexer offer them.
#include <gtest/gtest.h>

#include <Mp4MediaType.h>

#include <MediaType.h>
#include <dvdmedia.h>
#include <mmreg.h>
#include <uuids.h>

#include <cstring>

namespace {

// Data1 carries either a FourCC or a wave format tag and the rest is the fixed base GUID, so one
// helper serves both kinds: Sub(0x55) is 00000055-0000-0010-8000-00AA00389B71.
GUID Sub(DWORD tag)
{
    return GUID{tag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// The first character lands in the low byte, the order a subtype's Data1 uses: "H264" gives
// 0x34363248. Going through uint8_t keeps a negative char from sign-extending over the other
// bytes.
DWORD Four(const char* s)
{
    return DWORD(uint8_t(s[0])) | DWORD(uint8_t(s[1])) << 8 | DWORD(uint8_t(s[2])) << 16 | DWORD(uint8_t(s[3])) << 24;
}

const GUID kMpeg2Video = {0xE06D8026, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
const GUID kFormatMpeg2Video = {0xE06D80E3, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
const GUID kH264Alt = {0x8D2D71CB, 0x243F, 0x45E3, {0xB5, 0xD8, 0x5F, 0xD7, 0x96, 0x7E, 0xC0, 0x9B}};
const GUID kMpeg1AudioPayload = {0xE436EB87, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// Sets the three GUIDs only. No format block is allocated, so a test that needs one calls
// AllocFormatBuffer on the result.
CMediaType Type(const GUID& major, const GUID& sub, const GUID& format)
{
    CMediaType mt(&major);
    mt.SetSubtype(&sub);
    mt.SetFormatType(&format);
    return mt;
}

TEST(Mp4MediaType, CodecsBySubtypeAndFormatTag)
{
    struct Case {
        GUID major, sub, format;
        const char* codec;  // null: none
    } cases[] = {
        {MEDIATYPE_Video, kMpeg2Video, kFormatMpeg2Video, "mpgv"},
        {MEDIATYPE_Video, Sub(Four("H264")), FORMAT_VideoInfo, "h264"},
        {MEDIATYPE_Video, Sub(Four("avc1")), FORMAT_VideoInfo2, "h264"},
        {MEDIATYPE_Video, kH264Alt, kFormatMpeg2Video, "h264"},
        {MEDIATYPE_Video, Sub(Four("XVID")), FORMAT_VideoInfo, "mp4v"},
        {MEDIATYPE_Video, Sub(Four("DV50")), FORMAT_VideoInfo, "mp4v"},
        {MEDIATYPE_Video, Sub(Four("M4S2")), FORMAT_VideoInfo, "m4s2"},
        {MEDIATYPE_Video, Sub(Four("dvsd")), FORMAT_VideoInfo, "dvsd"},
        {MEDIATYPE_Video, Sub(Four("H263")), FORMAT_VideoInfo, "H263"},
        {MEDIATYPE_Video, Sub(Four("YUY2")), FORMAT_VideoInfo, nullptr},
        {MEDIATYPE_Audio, Sub(WAVE_FORMAT_PCM), FORMAT_WaveFormatEx, "araw"},
        {MEDIATYPE_Audio, Sub(WAVE_FORMAT_IEEE_FLOAT), FORMAT_WaveFormatEx, "fl32"},
        {MEDIATYPE_Audio, Sub(0x50), FORMAT_WaveFormatEx, "mpga"},
        {MEDIATYPE_Audio, Sub(0x55), FORMAT_WaveFormatEx, "mpga"},
        {MEDIATYPE_Audio, kMpeg1AudioPayload, FORMAT_WaveFormatEx, "mpga"},
        {MEDIATYPE_Audio, Sub(0xFF), FORMAT_WaveFormatEx, "mp4a"},
        {MEDIATYPE_Audio, Sub(0xFE), FORMAT_WaveFormatEx, "samr"},
        {MEDIATYPE_Audio, Sub(Four("samr")), FORMAT_WaveFormatEx, "samr"},
        {MEDIATYPE_Audio, Sub(0xFF), FORMAT_None, nullptr},
        {MEDIATYPE_Audio, Sub(0x2000), FORMAT_WaveFormatEx, nullptr},
    };
    for (const Case& c : cases) {
        // The type has no format block, so every row must be decided from the major type, subtype
        // and format type alone.
        const CMediaType mt = Type(c.major, c.sub, c.format);
        // The expected code has its first character in the top byte, the reverse of Four: "h264"
        // becomes 0x68323634. A null codec expects 0.
        const uint32_t want = c.codec ? uint32_t(uint8_t(c.codec[0])) << 24 | uint32_t(uint8_t(c.codec[1])) << 16 |
                                            uint32_t(uint8_t(c.codec[2])) << 8 | uint8_t(c.codec[3])
                                      : 0;
        EXPECT_EQ(want, GetCodecFromMediaType(&mt)) << (c.codec ? c.codec : "none") << " " << std::hex << c.sub.Data1;
    }
}

TEST(Mp4MediaType, TrackFormatsFromTheFormatBlocks)
{
    // MPEG-2 video header: size and rate from its VideoInfo2, set-up from the sequence header block.
    CMediaType v = Type(MEDIATYPE_Video, kH264Alt, kFormatMpeg2Video);
    // Two units, each led by a big-endian 16-bit length: 4 bytes from 0x67, then 2 bytes from
    // 0x68, ten bytes in all.
    const uint8_t seq[] = {0, 4, 0x67, 0x4D, 0x40, 0x1E, 0, 2, 0x68, 0xEE};
    auto* info = reinterpret_cast<MPEG2VIDEOINFO*>(v.AllocFormatBuffer(ULONG(sizeof(MPEG2VIDEOINFO) + sizeof seq)));
    ZeroMemory(info, sizeof *info);
    info->hdr.bmiHeader.biWidth = 720;
    // A negative height marks a top-down picture; the track format must still report 576.
    info->hdr.bmiHeader.biHeight = -576;
    info->hdr.AvgTimePerFrame = 333667;
    info->hdr.dwBitRate = 4000000;
    info->cbSequenceHeader = sizeof seq;
    std::memcpy(info->dwSequenceHeader, seq, sizeof seq);
    TrackFormat f;
    ASSERT_TRUE(FillTrackFormat(&f, &v));
    EXPECT_EQ(kTrackVideo, f.kind);
    EXPECT_EQ(720, f.width);
    EXPECT_EQ(576, f.height);
    // The rate is a fraction of 100 ns units: 10000000 / 333667 is about 29.97 frames per second,
    // kept without rounding.
    EXPECT_EQ(10000000, f.frameRate);
    EXPECT_EQ(333667, f.frameRateBase);
    EXPECT_EQ(4000000, f.bitRate);
    // The sequence header is taken over byte for byte, its length prefixes included.
    EXPECT_EQ(std::vector<uint8_t>(seq, seq + sizeof seq), f.extra);

    // AAC: the AudioSpecificConfig after the WAVEFORMATEX; the bit rate from the byte rate.
    CMediaType a = Type(MEDIATYPE_Audio, Sub(0xFF), FORMAT_WaveFormatEx);
    // Two bytes more than the structure, for the set-up data that starts at wfx + 1 and is counted
    // by cbSize.
    auto* wfx = reinterpret_cast<WAVEFORMATEX*>(a.AllocFormatBuffer(sizeof(WAVEFORMATEX) + 2));
    ZeroMemory(wfx, sizeof *wfx);
    wfx->wFormatTag = 0xFF;
    wfx->nChannels = 2;
    wfx->nSamplesPerSec = 44100;
    wfx->wBitsPerSample = 16;
    wfx->nAvgBytesPerSec = 16000;
    wfx->cbSize = 2;
    reinterpret_cast<uint8_t*>(wfx + 1)[0] = 0x12;
    reinterpret_cast<uint8_t*>(wfx + 1)[1] = 0x10;
    // f still holds the video result, so this call also shows that the old kind and extra bytes
    // are replaced, not added to.
    ASSERT_TRUE(FillTrackFormat(&f, &a));
    EXPECT_EQ(kTrackAudio, f.kind);
    EXPECT_EQ(44100, f.sampleRate);
    // 16000 bytes per second times 8.
    EXPECT_EQ(128000, f.bitRate);
    EXPECT_EQ((std::vector<uint8_t>{0x12, 0x10}), f.extra);

    // Refused: no format block, and audio without a sample rate (the time scale).
    CMediaType bare = Type(MEDIATYPE_Audio, Sub(0xFF), FORMAT_WaveFormatEx);
    // These GUIDs alone are enough for GetCodecFromMediaType to answer "mp4a" in the table above,
    // but filling a track format needs the block too.
    EXPECT_FALSE(FillTrackFormat(&f, &bare));
    // wfx still points into the block owned by a, so the type that was accepted above now differs
    // in the sample rate alone.
    wfx->nSamplesPerSec = 0;
    EXPECT_FALSE(FillTrackFormat(&f, &a));
}

}  // namespace
