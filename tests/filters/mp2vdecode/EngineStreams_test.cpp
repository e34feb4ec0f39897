// The engine on the ffmpeg-made test streams: output that does not depend
// on threads or input windows, and damaged slices that never fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "EngineDriver.h"
#include "TestFiles.h"

namespace {

std::string FixturePath(const std::string& name)
{
    return mvxtest::fixturePath("mp2vdecode", name);
}

std::vector<uint8_t> LoadStream(const std::string& name)
{
    std::vector<uint8_t> data;
    EXPECT_TRUE(ReadWholeFile(FixturePath(name), data)) << FixturePath(name);
    return data;
}

struct Output {
    std::vector<uint8_t> yuv;
    int frames = 0;
    int workers = 0;
    int invalid = 0;
};

Output DecodeWith(const std::vector<uint8_t>& stream, int threads, int steps, size_t window)
{
    EngineDriverOptions options;
    options.parallel = threads > 1;
    options.threads = threads;
    options.steps = steps;
    options.window = window;
    EngineDriver driver(options);
    Output out;
    out.workers = driver.workers();
    const EngineRunCounts counts =
        driver.Decode(stream.data(), stream.size(), [&](const DisplayedFrame& f) { AppendYuv420(f, out.yuv); });
    out.frames = counts.frames;
    out.invalid = counts.states[StateInvalid];
    return out;
}

const char* const kStreams[] = {
    "mpeg1.m2v",           "mpeg1_slices.m2v",     "mpeg2_b.m2v",      "mpeg2_interlaced.m2v",
    "mpeg2_altscan.m2v",   "mpeg2_matrices.m2v",   "mpeg2_slices.m2v", "mpeg2_vbr.m2v",
    "mpeg2_dualprime.m2v", "mpeg2_manyslices.m2v", "mpeg2_fields.m2v", "mpeg2_hd_slices.m2v",
};

// The number of pictures ffprobe found in the stream.
int ProbedFrames(const std::string& stream)
{
    std::vector<uint8_t> types;
    ReadWholeFile(FixturePath(stream.substr(0, stream.size() - 4) + ".types"), types);
    return (int)std::count(types.begin(), types.end(), '\n');
}

}  // namespace

TEST(EngineStreams, ThreadsGiveOutputIdenticalToOneThread)
{
    for (const char* name : kStreams) {
        const std::vector<uint8_t> stream = LoadStream(name);
        ASSERT_FALSE(stream.empty()) << name;
        // Whole-stream windows queue every slice of a picture at once (the
        // pictures of the HD stream hold more slices than the queue); small
        // windows cut slices in two.
        for (size_t window : {(size_t)0, (size_t)5000}) {
            const Output one = DecodeWith(stream, 1, 1, window);
            EXPECT_EQ(one.frames, ProbedFrames(name)) << name;
            EXPECT_EQ(one.invalid, 0) << name;
            EXPECT_EQ(one.workers, 0);
            struct Threads {
                int threads, steps, workers;
            } runs[] = {{2, 1, 1}, {3, 8, 2}, {4, 3, 3}, {8, 2, 3}};
            for (const Threads& t : runs) {
                const Output many = DecodeWith(stream, t.threads, t.steps, window);
                EXPECT_EQ(many.workers, t.workers);
                EXPECT_EQ(many.frames, one.frames) << name << " threads " << t.threads;
                EXPECT_TRUE(many.yuv == one.yuv) << name << " threads " << t.threads << " window " << window;
            }
        }
    }
}

TEST(EngineStreams, InputWindowSizeDoesNotChangeTheOutput)
{
    const std::vector<uint8_t> stream = LoadStream("mpeg2_interlaced.m2v");
    const Output whole = DecodeWith(stream, 1, 1, 0);
    for (size_t window : {(size_t)1, (size_t)187, (size_t)2048, (size_t)65536}) {
        const Output cut = DecodeWith(stream, 1, 1, window);
        EXPECT_TRUE(cut.yuv == whole.yuv) << window;
    }
}

namespace {

// Positions of the bytes inside slices (after a slice start code and
// before the next start code).
std::vector<size_t> SliceBytes(const std::vector<uint8_t>& s)
{
    std::vector<size_t> positions;
    bool inSlice = false;
    for (size_t i = 0; i + 3 < s.size(); ++i) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            inSlice = s[i + 3] >= 0x01 && s[i + 3] <= 0xAF;
            i += 3;
            continue;
        }
        if (inSlice)
            positions.push_back(i);
    }
    return positions;
}

}  // namespace

TEST(EngineStreams, BitFlipsInSlicesNeverFaultAndTheRestDecodes)
{
    for (const char* name :
         {"mpeg2_b.m2v", "mpeg1.m2v", "mpeg2_interlaced.m2v", "mpeg2_fields.m2v", "mpeg2_dualprime.m2v"}) {
        const std::vector<uint8_t> clean = LoadStream(name);
        const std::vector<size_t> positions = SliceBytes(clean);
        ASSERT_GT(positions.size(), 1000u) << name;
        const Output reference = DecodeWith(clean, 1, 1, 0);
        std::mt19937 random(1234);
        for (int round = 0; round < 12; ++round) {
            std::vector<uint8_t> damaged = clean;
            const int flips = 1 + (int)(random() % 64);
            for (int k = 0; k < flips; ++k)
                damaged[positions[random() % positions.size()]] ^= (uint8_t)(1u << (random() % 8));
            const Output one = DecodeWith(damaged, 1, 1, 4096);
            // Headers are whole, so every picture is still shown; damage stays
            // inside its slices.
            EXPECT_GE(one.frames, reference.frames - 1) << name << " round " << round;
            EXPECT_EQ(one.yuv.size(), (size_t)one.frames * (reference.yuv.size() / reference.frames));
            // In parallel too (damaged slices that overlap others may then land
            // in another order, so only the picture count is compared).
            const Output four = DecodeWith(damaged, 4, 2, 0);
            EXPECT_EQ(four.frames, one.frames) << name << " round " << round;
        }
    }
}

TEST(EngineStreams, RandomBytesNeverFault)
{
    std::mt19937 random(99);
    const std::vector<uint8_t> clean = LoadStream("mpeg2_b.m2v");
    for (int round = 0; round < 8; ++round) {
        // A valid start, then noise with start codes sprinkled in.
        std::vector<uint8_t> s(clean.begin(), clean.begin() + 2000);
        for (int i = 0; i < 200000; ++i) {
            if (random() % 500 == 0) {
                s.insert(s.end(), {0, 0, 1});
                s.push_back((uint8_t)(random() % 3 == 0 ? random() % 0xB0 : 0xB0 + random() % 0x50));
            } else {
                s.push_back((uint8_t)random());
            }
        }
        DecodeWith(s, 1, 1, 3000);
        DecodeWith(s, 3, 4, 0);
    }
    SUCCEED();
}

namespace {

int g_starts = 0;

// Every second start fails, as when the system is out of threads.
HANDLE StartEverySecond(LPTHREAD_START_ROUTINE routine, void* context, DWORD* id)
{
    if (g_starts++ % 2)
        return nullptr;
    return CreateThread(nullptr, 0, routine, context, 0, id);
}

}  // namespace

TEST(EngineStreams, WorkersThatCannotStartAreLeftOut)
{
    const std::vector<uint8_t> stream = LoadStream("mpeg2_b.m2v");
    const Output one = DecodeWith(stream, 1, 1, 0);
    g_starts = 0;
    Mpeg2DecoderCore::SetThreadStarter(StartEverySecond);
    const Output four = DecodeWith(stream, 4, 1, 0);
    Mpeg2DecoderCore::SetThreadStarter(nullptr);
    // Slots 3 and 1 run, slot 2 could not start; no phase waits for it.
    EXPECT_EQ(four.workers, 2);
    EXPECT_EQ(four.frames, one.frames);
    EXPECT_TRUE(four.yuv == one.yuv);
}
