// MPEG audio frame headers and the rate tables.
#include "snipwise/AudioFrameHeader.h"
#include "snipwise/HugeFile.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

#include <sstream>

using qorv::AudioFrameHeader;

namespace {

AudioFrameHeader header(unsigned char b1, unsigned char b2, unsigned char b3)
{
    const unsigned char bytes[4] = {0xFF, b1, b2, b3};
    AudioFrameHeader h;
    h.setData(bytes);
    return h;
}

}  // namespace

TEST(AudioFrameHeader, DecodesFieldsAndFrameSize)
{
    struct Case {
        unsigned char b1, b2, b3;
        int layer, bitrate, freq, framesize;
    };
    const Case cases[] = {
        // MPEG-1 Layer II, 224 kbit/s, 48 kHz, no padding.
        {0xFD, 0xB4, 0x44, 2, 224000, 48000, 672},
        // Layer II, 192 kbit/s, 44.1 kHz, padded.
        {0xFD, 0xA2, 0x00, 2, 192000, 44100, 627},
        // Layer I takes the first column: index 11 is 352 kbit/s.
        {0xFF, 0xB4, 0x00, 1, 352000, 48000, 1056},
        // Layer III, 128 kbit/s, 32 kHz.
        {0xFB, 0x98, 0x00, 3, 128000, 32000, 576},
        // Reserved layer bits give no bit rate; reserved sampling index 1.
        {0xF9, 0xBC, 0x00, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        AudioFrameHeader h = header(c.b1, c.b2, c.b3);
        EXPECT_TRUE(h.inSync());
        EXPECT_EQ(h.layer(), c.layer) << std::hex << (int)c.b1;
        EXPECT_EQ(h.bitrate(), c.bitrate) << std::hex << (int)c.b1;
        EXPECT_EQ(h.freq(), c.freq) << std::hex << (int)c.b1;
        EXPECT_EQ(h.framesize(), c.framesize) << std::hex << (int)c.b1;
    }
    AudioFrameHeader h = header(0xFD, 0xB4, 0x44);
    EXPECT_EQ(h.id(), 8);
    EXPECT_EQ(h.prot(), 1);
    EXPECT_EQ(h.mode(), 1);
    EXPECT_EQ(h.m_ext(), 0);
    EXPECT_EQ(h.original(), 4);
    std::ostringstream dump;
    h.dump(dump);
    EXPECT_EQ(dump.str(), "fff,ID8,l2,prot1,224000bit/s,48000Hz,pad0,priv0,mode1,ext0,copy0,orig4,emph0");
}

TEST(AudioFrameHeader, RateTables)
{
    EXPECT_EQ(qorv::mpegAudioBitrates[0][1], 0);
    EXPECT_EQ(qorv::mpegAudioBitrates[14][0], 448000);
    EXPECT_EQ(qorv::mpegAudioBitrates[14][1], 384000);
    EXPECT_EQ(qorv::mpegAudioBitrates[14][2], 320000);
    EXPECT_EQ(qorv::mpegAudioBitrates[15][2], -1);
    EXPECT_EQ(qorv::mpegAudioSamplingRates[2][2], 8000);
    EXPECT_EQ(qorv::ac3BitrateIndexes[18], 640);
    EXPECT_EQ(qorv::ac3BitrateIndexes[19], 0);
    EXPECT_EQ(qorv::ac3FrameSizes[0][7], 224);    // 48 kHz, 112 kbit/s
    EXPECT_EQ(qorv::ac3FrameSizes[1][18], 1393);  // 44.1 kHz, 640 kbit/s
    EXPECT_EQ(qorv::ac3FrameSizes[2][0], 96);
    EXPECT_DOUBLE_EQ(qorv::ac3Frequencies[1], 44.1);
}

// The frame size of the first header of an ffmpeg-made Layer II stream is
// the distance to the next sync word of the stream (0xFFF with the same
// ID, layer and protection bits: the frame data holds other 0xFFFx
// patterns); skipFrame lands on it.
TEST(AudioFrameHeader, FrameSizeOfFfmpegLayerII)
{
    const std::vector<unsigned char> bytes = swtest::readAll(swtest::fixture("audio.mp2"));
    hugefile f;
    ASSERT_TRUE(f.open(swtest::fixture("audio.mp2").c_str(), hugefile::ModeRead));
    AudioFrameHeader h;
    h.nextSync(f);
    const __int64 first = f.tell();
    ASSERT_EQ(h.read(&f), 4);
    ASSERT_TRUE(h.inSync());
    EXPECT_EQ(h.layer(), 2);
    EXPECT_EQ(h.bitrate(), 224000);
    EXPECT_EQ(h.freq(), 48000);
    size_t second = (size_t)first + 1;
    while (second + 1 < bytes.size() && !(bytes[second] == 0xFF && bytes[second + 1] == h.GetData()[1]))
        ++second;
    EXPECT_EQ((__int64)second - first, h.framesize());
    f.seek(first);
    h.skipFrame(f);
    EXPECT_EQ(f.tell() - first, h.framesize());
    h.nextSync(f);
    EXPECT_EQ(f.tell() - first, h.framesize()) << "already at a sync";
    AudioFrameHeader next;
    ASSERT_TRUE(next.nextHeader(f));
    EXPECT_EQ(next.bitrate(), 224000);
    EXPECT_EQ(f.tell() - first, h.framesize() + 4);
}

// A stream of damaged headers ends at the end of the file: free format
// (size 0) never moves backwards.
TEST(AudioFrameHeader, DamagedHeadersEndAtEndOfFile)
{
    swtest::ScratchFile scratch("freeformat.mp2");
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 64; ++i) {
        const unsigned char frame[4] = {0xFF, 0xFD, 0x04, 0x00};  // bit-rate index 0
        bytes.insert(bytes.end(), frame, frame + 4);
    }
    scratch.write(bytes);
    hugefile f;
    ASSERT_TRUE(f.open(scratch.c_str(), hugefile::ModeRead));
    AudioFrameHeader h;
    int frames = 0;
    while (!f.isEOF() && frames < 1000) {
        h.skipFrame(f);
        ++frames;
    }
    EXPECT_TRUE(f.isEOF());
    EXPECT_LE(frames, 65);
    h.nextSync(f);
    EXPECT_EQ(f.tell(), (__int64)bytes.size());
    EXPECT_FALSE(h.nextHeader(f));
}
