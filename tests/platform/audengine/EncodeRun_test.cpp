// One encoding run over memory callbacks: what the engine refuses, the
// frames it writes (one per read, headers by the settings), a stopped
// delivery, and converted input.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "EncodeRun.h"

namespace {

// Plays the caller's side of the engine: it feeds pcm through Read, collects output through Write,
// and logs the order of both in events. The block points at this object and its members, so a
// MemoryRun must stay where it was built; a copy's block would still point at the first one.
struct MemoryRun {
    MemoryRun(int rate, int channels, int frames)
    {
        input = {channels, 2, 2, rate, 0};
        settings.layer = 2;
        settings.bitrate = 224;
        // The frames argument counts sample frames, one value per channel, not encoded frames.
        // Stereo with 3 * 1152 gives 6912 interleaved values.
        pcm.resize((size_t)frames * channels);
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = (int16_t)(8000 * std::sin(i / (double)channels * 0.13));
        block.fileName = name;
        block.settings = &settings;
        block.input = &input;
        block.readSamples = Read;
        block.write = Write;
        block.filter = this;
    }
    static int32_t __stdcall Read(MpaEngineBlock* b, void* buffer, int32_t count)
    {
        // The callbacks are static, so filter, set to this in the constructor, is the way back to
        // the object.
        MemoryRun* r = static_cast<MemoryRun*>(b->filter);
        // count is in 16-bit values over both channels, not bytes. The last read gives what is
        // left, and after it n is 0, which the engine takes as the end of input.
        const size_t n = std::min((size_t)count, r->pcm.size() - r->at);
        memcpy(buffer, &r->pcm[r->at], n * 2);
        r->at += n;
        r->events.push_back(n ? 'r' : '0');
        // The answer is in bytes although the request was in samples: 2304 values return 4608.
        return (int32_t)(n * 2);
    }
    static int32_t __stdcall Write(void* engine, const void* data, int32_t size, int32_t count)
    {
        // Write gets the engine rather than the block, so the object is reached through the
        // engine's block pointer.
        MemoryRun* r = static_cast<MemoryRun*>(static_cast<MpaEngineWriter*>(engine)->block->filter);
        const uint8_t* p = static_cast<const uint8_t*>(data);
        // Each call adds one entry, so frames.size() is the number of writes as well as of frames.
        // The bytes are copied for the tests to inspect after the run.
        r->frames.emplace_back(p, p + size * count);
        r->events.push_back('w');
        return r->answer;
    }
    int Encode() { return audengine::RunEncoding(&block); }

    char name[16] = "c:\\out.mpa";
    MpaEncoderSettings settings = {};
    MpaInputFormat input;
    MpaEngineBlock block = {};
    std::vector<int16_t> pcm;
    size_t at = 0;
    std::string events;  // r: read with data, 0: end of input, w: write
    std::vector<std::vector<uint8_t>> frames;
    // What Write returns to the engine: 0 lets the run go on, 1 ends it.
    int32_t answer = 0;
};

TEST(AudEngineRun, RefusesWhatItCannotEncode)
{
    struct Case {
        const char* what;
        int layer, rate, channels, outputRate, result;
    } cases[] = {
        {"layer I", 1, 48000, 2, 0, MPA_ENGINE_BAD_LAYER},
        {"layer III", 3, 48000, 2, 0, MPA_ENGINE_BAD_LAYER},
        {"three channels", 2, 48000, 3, 0, MPA_ENGINE_BAD_INPUT},
        {"11025 Hz out", 2, 11025, 2, 0, MPA_ENGINE_BAD_OUTPUT},
        {"forced 8000 Hz", 2, 48000, 2, 8000, MPA_ENGINE_BAD_OUTPUT},
    };
    for (const Case& c : cases) {
        // 5000 sample frames would fill several encoded frames, so an empty event log shows the
        // refusal came before the first read.
        MemoryRun r(c.rate, c.channels, 5000);
        r.settings.layer = c.layer;
        r.settings.outputRate = c.outputRate;
        EXPECT_EQ(r.Encode(), c.result) << c.what;
        EXPECT_TRUE(r.frames.empty()) << c.what;
        EXPECT_TRUE(r.events.empty()) << c.what << ": nothing read";
    }
    EXPECT_EQ(audengine::RunEncoding(nullptr), MPA_ENGINE_BAD_BLOCK);
}

// Header fields of a Layer II frame.
struct Header {
    // Takes the fields from the first four bytes. A second byte of 0xFD gives mpeg1 1 and layer 4
    // - 2 = 2; a third byte of 0xB4 gives bitrate index 11 and rate index 1.
    explicit Header(const std::vector<uint8_t>& f)
        : sync(f.size() >= 4 && f[0] == 0xFF && (f[1] & 0xE0) == 0xE0), mpeg1((f[1] >> 3) & 1),
          layer(4 - ((f[1] >> 1) & 3)), bitrateIndex(f[2] >> 4), rateIndex((f[2] >> 2) & 3), mode(f[3] >> 6)
    {}
    bool sync;
    int mpeg1, layer, bitrateIndex, rateIndex, mode;
};

TEST(AudEngineRun, OneFramePerReadWithTheSettingsInItsHeader)
{
    // Indexes follow the Layer II tables: 224 kbit/s is index 11 and 192 is index 10 for MPEG-1,
    // while 160 is index 14 in the separate table for the low rates such as 22050 Hz.
    struct Case {
        const char* what;
        int rate, channels, mode, kbps;
        int mpeg1, bitrateIndex, rateIndex, headerMode;
    } cases[] = {
        {"48000 stereo", 48000, 2, 0, 224, 1, 11, 1, 0},
        {"44100 joint, written as stereo", 44100, 2, 1, 224, 1, 11, 0, 0},
        {"32000 dual, written as stereo", 32000, 2, 2, 128, 1, 8, 2, 0},
        {"48000 mono at 224, brought to 192", 48000, 1, 3, 224, 1, 10, 1, 3},
        {"22050 stereo at 224, brought to 160", 22050, 2, 0, 224, 0, 14, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Ten full frames of 1152 and a rest of 500 make eleven reads with data, then an empty
        // one.
        MemoryRun r(c.rate, c.channels, 10 * 1152 + 500);
        r.settings.channelMode = c.mode;
        r.settings.bitrate = c.kbps;
        ASSERT_EQ(r.Encode(), MPA_ENGINE_OK);
        std::string expected;
        for (int i = 0; i < 11; ++i)
            expected += "rw";
        EXPECT_EQ(r.events, expected + "0") << "a frame after each read, the short last one padded";
        ASSERT_EQ(r.frames.size(), 11u);
        const Header h(r.frames[0]);
        EXPECT_TRUE(h.sync);
        EXPECT_EQ(h.layer, 2);
        EXPECT_EQ(h.mpeg1, c.mpeg1);
        EXPECT_EQ(h.bitrateIndex, c.bitrateIndex);
        EXPECT_EQ(h.rateIndex, c.rateIndex);
        EXPECT_EQ(h.mode, c.headerMode);
        // The output name in the block must come through the run unchanged.
        EXPECT_STREQ(r.name, "c:\\out.mpa");
    }
}

TEST(AudEngineRun, AnswerOfOneEndsTheRun)
{
    MemoryRun r(48000, 2, 20 * 1152);
    r.answer = 1;
    EXPECT_EQ(r.Encode(), MPA_ENGINE_WRITE_STOPPED);
    // No second read may follow the refused write, though 19 more frames of input are waiting.
    EXPECT_EQ(r.events, "rw");
}

TEST(AudEngineRun, ByteOrderOfTheBlock)
{
    MemoryRun little(48000, 2, 3 * 1152);
    ASSERT_EQ(little.Encode(), MPA_ENGINE_OK);
    MemoryRun big(48000, 2, 3 * 1152);
    // The cast to uint16_t comes first because shifting a negative value right would carry its
    // sign into the low byte. 0x8001 must become 0x0180.
    for (int16_t& v : big.pcm)
        v = (int16_t)(((uint16_t)v >> 8) | ((uint16_t)v << 8));
    big.block.bigEndian = 1;
    ASSERT_EQ(big.Encode(), MPA_ENGINE_OK);
    EXPECT_EQ(big.frames, little.frames);
}

TEST(AudEngineRun, ConvertedInputStillWritesAFramePerRead)
{
    struct Case {
        int rate, channels, outputRate, mode;
    } cases[] = {{16000, 1, 44100, 0}, {44100, 2, 48000, 3}, {48000, 2, 22050, 0}, {32000, 1, 32000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // Two seconds of input at the case's own rate, so the expected frame count depends on the
        // output rate alone.
        MemoryRun r(c.rate, c.channels, c.rate * 2);
        r.settings.outputRate = c.outputRate;
        r.settings.channelMode = c.mode;
        ASSERT_EQ(r.Encode(), MPA_ENGINE_OK);
        // Every read with data but the last is followed by its frame; the
        // converter's tail may add up to two frames at the end.
        const size_t end = r.events.find('0');
        ASSERT_NE(end, std::string::npos);
        // Cuts the log before the last read that brought data. From "rwrwrw0" this leaves "rwrw",
        // whose pairs are then checked one by one.
        const std::string body = r.events.substr(0, r.events.rfind('r', end));
        for (size_t i = 0; i < body.size(); i += 2)
            ASSERT_EQ(body.substr(i, 2), "rw") << "at event " << i << " of " << r.events;
        const double seconds = 2.0, frames = seconds * c.outputRate / 1152;
        // At 44100 Hz two seconds are 76.56 frames, so the whole count can't match exactly; the
        // margin covers the padded end and the converter's tail.
        EXPECT_NEAR((double)r.frames.size(), frames, 2.0);
        // The header follows the requested mode, not the input: mono input with mode 0 comes out
        // as stereo, and stereo input with mode 3 as mono.
        EXPECT_EQ(Header(r.frames[0]).mode, c.mode == 3 ? 3 : 0);
    }
}

}  // namespace
