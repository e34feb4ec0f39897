/*
 * Drives DvdMuxer with video, audio and sub-picture inputs and checks the packs it writes, its
 * progress calls and its failure flags. The helper mux() does one whole job: it configures a
 * muxer, runs it, keeps its results in a MuxRun, destroys it, and only then reads and parses the
 * output file. Tests compare the streams collected from those packs with the fixtures. Progress
 * calls and log lines land in static storage shared by the tests, so what is counted must be
 * cleared beforehand. The last test covers findStartCode, which needs no muxer.
 */
#include "MpegDvdTestUtil.h"
#include "MuxTestUtil.h"

#include "DvdMuxer.h"
#include "StartCodeScanner.h"

#include <gtest/gtest.h>

using namespace qorv;
using namespace mpegdvdtest;

namespace {

// The progress callback is a plain function pointer and cannot carry an object, so the calls are
// gathered in a static vector. It outlives a single test, which is why the tests that count calls
// clear it first.
struct ProgressLog {
    static std::vector<std::pair<int, int>>& calls()
    {
        static std::vector<std::pair<int, int>> v;
        return v;
    }
    static int record(int done, int total)
    {
        calls().emplace_back(done, total);
        return 0;
    }
    // Returning -1 asks the muxer to stop, where the 0 from record() lets it go on.
    static int stop(int done, int total)
    {
        calls().emplace_back(done, total);
        return -1;
    }
};

struct MuxRun {
    int packs = 0;
    int setup = 0;
    bool failed = false, stopped = false;
    std::vector<u8> vob;
    std::vector<PackInfo> info;
};

// run() is called even when setup() has failed, so a test can see how the failure shows in
// failed() and in the pack count. Both pointers may be null: then there is no progress callback,
// or no sub-picture.
MuxRun mux(const MuxConfig& config, DvdProgressFn progress = nullptr, const std::vector<u8>* spu = nullptr)
{
    MuxRun r;
    {
        // The inner block destroys the muxer before the file is read back, so the bytes compared
        // do not depend on whether run() itself closes the output.
        DvdMuxer m;
        m.setProgress(progress);
        m.setLog(&LogCapture::fn);
        if (spu)
            m.setSubpictureUnit(spu->data(), int(spu->size()));
        r.setup = m.setup(config);
        r.packs = m.run();
        r.failed = m.failed();
        r.stopped = m.stopped();
    }
    r.vob = mvxtest::readWholeFile(config.output);
    r.info = parsePacks(r.vob);
    return r;
}

}  // namespace

TEST(DvdMuxer, VideoMp2AndAc3FilesGiveBackEveryByteInWholePacks)
{
    TempDir dir("mux");
    MuxConfig config;
    config.output = dir.file("av.vob");
    config.inputs.emplace_back(MUX_VIDEO, fixture("video.m2v"), 20145);
    config.inputs.emplace_back(MUX_MPEG_AUDIO, fixture("audio.mp2"), 20145);
    config.inputs.emplace_back(MUX_AC3, fixture("audio.ac3"), 20145);
    ProgressLog::calls().clear();
    LogCapture capture;
    const MuxRun r = mux(config, &ProgressLog::record);
    EXPECT_EQ(0, r.setup);
    EXPECT_FALSE(r.failed || r.stopped);
    ASSERT_GT(r.packs, 100);
    EXPECT_EQ(size_t(r.packs) * 2048, r.vob.size());
    for (size_t i = 0; i < r.info.size(); ++i)
        ASSERT_EQ("", r.info[i].error) << "pack " << i;
    EXPECT_TRUE(r.info[0].nav);
    const auto streams = collectStreams(r.vob, r.info);
    EXPECT_TRUE(streams.at(0xE0) == loadFixture("video.m2v"));
    EXPECT_TRUE(streams.at(0xC0) == loadFixture("audio.mp2"));
    EXPECT_TRUE(streams.at(0x180) == loadFixture("audio.ac3"));
    // The SCR never goes back.
    for (size_t i = 1; i < r.info.size(); ++i)
        ASSERT_LE(r.info[i - 1].scr, r.info[i].scr) << "pack " << i;

    const long long inputs =
        fileSize(fixture("video.m2v")) + fileSize(fixture("audio.mp2")) + fileSize(fixture("audio.ac3"));
    // One progress call is made for each pack, counting from 1 up to the final pack count.
    ASSERT_EQ(size_t(r.packs), ProgressLog::calls().size());
    // The total is an estimate made before the packs are known: input bytes plus 5 percent, cut to
    // a whole number and divided by 2048. Inputs of 2048000 bytes would give 2150400 / 2048 =
    // 1050. It need not equal the final pack count, so only the first call's total is compared.
    EXPECT_EQ(std::make_pair(1, int((long long)(double(inputs) * 1.05) / 2048)), ProgressLog::calls().front());
    EXPECT_EQ(r.packs, ProgressLog::calls().back().first);
    EXPECT_EQ(3, LogCapture::find("muxsize = " + std::to_string(inputs)));
    EXPECT_EQ(3, LogCapture::find("numpack = " + std::to_string(r.packs)));
}

TEST(DvdMuxer, ProgressMinusOneStopsAtOnce)
{
    TempDir dir("mux1");
    MuxConfig config;
    config.output = dir.file("stop.vob");
    config.inputs.emplace_back(MUX_VIDEO, fixture("video.m2v"), 20145);
    ProgressLog::calls().clear();
    const MuxRun r = mux(config, &ProgressLog::stop);
    // The callback's answer takes effect after the pack is written: that pack is counted and stays
    // in the file, and no second call follows.
    EXPECT_EQ(1, r.packs);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(1u, ProgressLog::calls().size());
    EXPECT_EQ(2048u, r.vob.size());
}

TEST(DvdMuxer, StreamsAreNumberedPerTypeAndMemoryBlocksAreRead)
{
    TempDir dir("mux2");
    const std::vector<u8> video = loadFixture("video.m2v");
    MuxConfig config;
    config.output = dir.file("numbers.vob");
    MuxInput v(MUX_VIDEO, std::string(), 20145);
    // The pointer leads into the local vector, which has to stay alive until mux() returns.
    v.data = video.data();
    v.size = int(video.size());
    config.inputs.push_back(v);
    config.inputs.emplace_back(MUX_MPEG_AUDIO, fixture("audio.mp2"), 20145);
    // A block of size 0 is read from the file name instead.
    MuxInput a(MUX_MPEG_AUDIO, fixture("audio.mp2"), 20145);
    // The video bytes serve as a decoy: stream 0xC1 can equal audio.mp2 below only if this pointer
    // is ignored.
    a.data = video.data();
    config.inputs.push_back(a);
    config.inputs.emplace_back(MUX_AC3, fixture("audio.ac3"), 20145);
    config.inputs.emplace_back(99, fixture("audio.ac3"), 20145);  // unknown: no stream
    config.inputs.emplace_back(MUX_LPCM, std::string(), 20145);   // no source: skipped
    const MuxRun r = mux(config);
    EXPECT_EQ(0, r.setup);
    const auto streams = collectStreams(r.vob, r.info);
    // Keys come out in ascending order, not in input order. The second MPEG audio input becomes
    // 0xC1 while AC-3 has its own count from 0x180. The unknown type and the input without a
    // source leave no stream and do not make setup() fail.
    std::vector<int> keys;
    for (const auto& s : streams)
        keys.push_back(s.first);
    EXPECT_EQ((std::vector<int>{0xC0, 0xC1, 0xE0, 0x180}), keys);
    EXPECT_TRUE(streams.at(0xE0) == video);
    EXPECT_TRUE(streams.at(0xC1) == loadFixture("audio.mp2"));
}

TEST(DvdMuxer, SubpictureUnitIsAppendedAsPrivateStreamPacks)
{
    TempDir dir("mux3");
    struct Case {
        int unitSize;
        std::vector<int> payloads;
    };
    // The first pack has room for 2016 bytes and later ones for 2024, because the PTS takes 5
    // bytes and the P-STD buffer size with its flag byte takes 3. A unit of 4037 bytes therefore
    // splits into 2016 and 2021.
    const Case kCases[] = {
        {53220, {}},                      // 2016, 25 x 2024, 604
        {2016 + 2024 - 3, {2016, 2021}},  // 3 bytes free: header stuffing instead of padding
        {100, {100}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.unitSize);
        std::vector<int> payloads = c.payloads;
        // An empty list stands for the long case: 1 + 25 + 1 = 27 packs with 2016 + 50600 + 604 =
        // 53220 bytes.
        if (payloads.empty()) {
            payloads.push_back(2016);
            payloads.insert(payloads.end(), 25, 2024);
            payloads.push_back(604);
        }
        const std::vector<u8> unit = pattern(size_t(c.unitSize));
        MuxConfig config;
        config.output = dir.file("spu.vob");
        config.inputs.emplace_back(MUX_VIDEO, fixture("video.m2v"), 20145);
        const MuxRun r = mux(config, nullptr, &unit);
        EXPECT_FALSE(r.failed);
        // The count from run() leaves out the sub-picture packs, which follow the multiplexed ones
        // in the file.
        ASSERT_EQ((size_t(r.packs) + payloads.size()) * 2048, r.vob.size());
        std::vector<u8> carried;
        for (size_t k = 0; k < payloads.size(); ++k) {
            const PackInfo& p = r.info[size_t(r.packs) + k];
            ASSERT_EQ("", p.error);
            // All packs of the unit share one SCR, 6000 ticks of 90 kHz or 1800000 units of 27
            // MHz, which lies before the time stamp 20145 of the first packet.
            EXPECT_EQ(6000LL * 300, p.scr);
            const PesInfo& pes = p.packets[0];
            EXPECT_EQ(0xBD, pes.streamId);
            EXPECT_EQ(0x20, pes.substreamId);
            EXPECT_EQ(k == 0, pes.pts && pes.pstd);
            if (k == 0) {
                EXPECT_EQ(20145, pes.ptsTicks);
            }
            EXPECT_EQ(payloads[k], pes.payloadLength);
            // payloadAt counts from the start of its pack, so the offset of the pack in the file
            // is added to it.
            const u8* at = r.vob.data() + (size_t(r.packs) + k) * 2048 + size_t(pes.payloadAt);
            carried.insert(carried.end(), at, at + pes.payloadLength);
        }
        EXPECT_TRUE(carried == unit);
    }
}

TEST(DvdMuxer, MissingInputAndUnwritableOutputAreFailures)
{
    TempDir dir("mux4");
    LogCapture capture;
    MuxConfig config;
    config.output = dir.file("missing.vob");
    config.inputs.emplace_back(MUX_VIDEO, fixture("video.m2v"), 20145);
    config.inputs.emplace_back(MUX_MPEG_AUDIO, dir.file("no_such.mp2"), 20145);
    MuxRun r = mux(config);
    EXPECT_EQ(1, r.setup);
    // The failure found in setup() must still be visible after run().
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(0, LogCapture::find("no_such.mp2"));

    config.inputs.pop_back();
    // With the missing audio removed the remaining input is good, so the failure can come only
    // from the output path, whose folder does not exist.
    config.output = dir.file("no_such_folder\\out.vob");
    r = mux(config);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(0, r.packs);
}

TEST(DvdMuxer, FindStartCodeCountsLeadingZeros)
{
    struct Case {
        std::vector<u8> bytes;
        int zeros;
        int start;  // offset of the 00 00 01 found, or 0 for the pointer itself
    };
    // Zeros are counted from the first byte on, without searching ahead: a leading 7 gives 0
    // although a start code follows. With four zeros before the 01, the start code begins at 4 - 2
    // = 2. The first and third cases give the same pair, 2 and 0, though only one holds a start
    // code, so a caller must still look at the bytes.
    const Case kCases[] = {
        {{0, 0, 1, 0xB3}, 2, 0}, {{0, 0, 0, 0, 1, 0xBA}, 4, 2}, {{0, 0, 2}, 2, 0}, {{0, 1}, 1, 0},
        {{0, 0, 0}, 3, 0},  // no 01 inside the length
        {{7, 0, 0, 1}, 0, 0},
    };
    for (const Case& c : kCases) {
        // Starting from null shows that the function sets the pointer in each case, also where no
        // start code is found.
        const u8* start = nullptr;
        EXPECT_EQ(c.zeros, findStartCode(c.bytes.data(), int(c.bytes.size()), start));
        EXPECT_EQ(c.bytes.data() + c.start, start);
    }
}
