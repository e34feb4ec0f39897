// The multiplexer engine without a graph: access units as ffprobe counts
// them, video time stamps over a GOP, the rate configuration, whole passes
// whose elementary streams come back byte for byte, and stalled inputs.
#include <InputHandler.h>
#include <MPEGMux.h>

#include "MuxTestStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// Records the handler's events; the handler only needs OnEvent.
struct StubEngine : IMPEGMux {
    // Auto-reset: each successful wait uses up the signal, and several events before a wait merge
    // into one. PullUnits therefore drains the handler after a wake-up instead of taking one unit
    // per signal.
    HANDLE ready = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    volatile bool ended = false;
    ~StubEngine() override { CloseHandle(ready); }
    int Start() override { return 0; }
    int StartThread() override { return 0; }
    int Multiplex() override { return 3; }
    int Configure() override { return 3; }
    // Any type other than 1 and -1 counts as the end and stays recorded. The flag is set before
    // the event, so a puller woken by this signal already sees it.
    void OnEvent(int type, int, int) override
    {
        if (type != 1 && type != -1)
            ended = true;
        SetEvent(ready);
    }
    int GetLastError() override { return 0; }
    int GetMuxRate() override { return 0; }
    int Restart() override { return 0; }
    void StopCurrentVolume() override {}
};

// One access unit put together again: info comes from its first piece, bytes from all of its
// pieces.
struct Unit {
    UnitInfo info;
    std::vector<BYTE> bytes;
};

// Pulls every unit of a handler; pieces of one unit are joined.
std::vector<Unit> PullUnits(CInputHandler& h, StubEngine& engine)
{
    std::vector<Unit> units;
    std::vector<BYTE> buffer(100000);
    for (;;) {
        // The result is ignored on purpose: after a second without a signal the handler is simply
        // asked again.
        WaitForSingleObject(engine.ready, 1000);
        for (;;) {
            UnitInfo info = {};
            int length = 0;
            // At most 3001 bytes per call, so a larger picture arrives in several pieces and the
            // joining below is exercised too.
            const int r = h.GetAccessUnitData(buffer.data(), 3001, &info, &length);
            if (r != 0)
                return units;
            // Success with no bytes means that nothing is ready yet, so go back to waiting.
            if (length == 0)
                break;
            // A piece without the start flag continues the last unit. The test for an empty list
            // keeps back() valid should the very first piece lack the flag.
            if ((info.flags & kUnitStart) || units.empty())
                units.push_back({info, {}});
            units.back().bytes.insert(units.back().bytes.end(), buffer.begin(), buffer.begin() + length);
        }
        if (engine.ended) {
            UnitInfo info = {};
            int length = 0;
            if (h.GetAccessUnitData(buffer.data(), 1, &info, &length) != 0)
                return units;
        }
    }
}

enum class Kind { Video, Mpeg, Ac3 };

std::unique_ptr<CInputHandler> MakeHandler(Kind kind, IDataSource* source, IMPEGMux* engine)
{
    switch (kind) {
    case Kind::Video:
        return std::make_unique<CMPEGVideoHandler>(source, 0, engine);
    case Kind::Mpeg:
        return std::make_unique<CMPEG1AudioHandler>(source, 1, engine);
    default:
        return std::make_unique<CAC3AudioHandler>(source, 1, engine);
    }
}

// What a pass leaves behind, copied out so that it outlives the engine, the sources and the sink.
// It stays zeroed when no engine could be created.
struct PassResult {
    int lastError;
    int muxRate;
    std::vector<BYTE> stream;
    std::vector<int> events;
    int configure;
};

// One whole pass of the engine over two elementary-stream fixtures.
PassResult RunPass(int standard, const std::string& video, const std::string& audio, bool ac3, int bitrate, int force,
                   long stallVideo = -1, long stallAudio = -1)
{
    // The sources and the sink are locals that the engine holds by pointer, so it has to be
    // deleted before this function returns.
    VectorSource v(LoadPsFixture(video), {1001, 4093, 517}, stallVideo);
    VectorSource a(LoadPsFixture(audio), {1001, 4093, 517, 2999}, stallAudio);
    MemorySink sink;
    const MuxStreamDesc streams[2] = {{&v, kMuxVideo, 0xE0, 0},
                                      ac3 ? MuxStreamDesc{&a, kMuxAc3Audio, 0x28BD, 0}
                                          : MuxStreamDesc{&a, kMuxMpegAudio, 0xC0, 0}};
    IMPEGMux* mux = nullptr;
    PassResult r = {};
    // ASSERT_EQ needs a function returning void, so the failure is recorded here and the null
    // engine is handled by hand.
    EXPECT_EQ(CreateStandardMux(streams, 2, &sink, standard, 0, bitrate, 0, force, 1, &mux), 0);
    if (!mux)
        return r;
    EXPECT_EQ(mux->Start(), 0);
    r.configure = mux->Configure();
    if (r.configure != 3) {
        // The cap ends a pass in which Multiplex never returns 3; the caller's checks then judge
        // whatever was written.
        int steps = 0;
        while (mux->Multiplex() != 3 && ++steps < 2000000) {
        }
    }
    r.lastError = mux->GetLastError();
    r.muxRate = mux->GetMuxRate();
    // A stalled source may still have a reader blocked in GetData. Both are released before the
    // delete, so that tearing down the engine need not wait for a reader that would never return.
    v.Release();
    a.Release();
    delete mux;
    // Taken after the delete, so that whatever the engine wrote up to its end is included.
    r.stream = sink.Bytes();
    r.events = sink.Events();
    return r;
}

// Writes beside the fixtures; when the file cannot be opened the output is dropped without failing
// the test.
void SaveOutput(const std::string& name, const std::vector<BYTE>& bytes)
{
    FILE* f = std::fopen(PsFixturePath(name).c_str(), "wb");
    if (!f)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

TEST(MuxInputHandlers, AccessUnitsAsFfprobeCountsThem)
{
    const struct {
        const char* file;
        Kind kind;
        int kindCode;
    } cases[] = {
        {"dvd.m2v", Kind::Video, kKindMpeg2Video}, {"svcd.m2v", Kind::Video, kKindMpeg2Video},
        {"vcd.m1v", Kind::Video, kKindMpeg1Video}, {"big.m2v", Kind::Video, kKindMpeg2Video},
        {"dvd.mp2", Kind::Mpeg, kKindMpeg1Audio},  {"vcd.mp2", Kind::Mpeg, kKindMpeg1Audio},
        {"dvd.ac3", Kind::Ac3, kKindAc3},
    };
    for (const auto& c : cases) {
        const std::vector<BYTE> data = LoadPsFixture(c.file);
        // Stops at a missing fixture, which would otherwise load as empty and show up only as a
        // puzzling count.
        ASSERT_FALSE(data.empty()) << c.file;
        // The source gets its own copy, which leaves data intact for the comparison below.
        VectorSource source(data);
        StubEngine engine;
        auto h = MakeHandler(c.kind, &source, &engine);
        ASSERT_TRUE(h->Start());
        const std::vector<Unit> units = PullUnits(*h, engine);
        h->Stop();
        EXPECT_EQ(int(units.size()), PsFixtureCount(c.file)) << c.file;
        std::vector<BYTE> joined;
        for (const Unit& u : units) {
            joined.insert(joined.end(), u.bytes.begin(), u.bytes.end());
            EXPECT_EQ(u.info.kind, c.kindCode) << c.file;
        }
        EXPECT_EQ(joined, data) << c.file << ": every byte, the last unit included";
    }
}

TEST(MuxInputHandlers, VideoTimestampsFollowTheGop)
{
    // At 25 fps every picture gets a display slot of its own, (temporal
    // reference + 1) frames into its GOP, and the decoding times run one
    // frame apart: an I or P picture is decoded at the previous reference
    // picture's display time, a B picture when it is shown.
    VectorSource source(LoadPsFixture("dvd.m2v"));
    StubEngine engine;
    CMPEGVideoHandler h(&source, 0, &engine);
    ASSERT_TRUE(h.Start());
    const std::vector<Unit> units = PullUnits(h, engine);
    h.Stop();
    ASSERT_EQ(int(units.size()), PsFixtureCount("dvd.m2v"));
    std::vector<int64_t> pts;
    // Units come in decoding order, 90000 / 25 = 3600 ticks apart. For I0 P3 B1 B2 the decoding
    // times are 0, 3600, 7200, 10800 and the display times 3600, 14400, 7200, 10800: P3 is decoded
    // when I0 is shown, and the B pictures have equal stamps and no delayed flag.
    for (size_t k = 0; k < units.size(); ++k) {
        const UnitInfo& u = units[k].info;
        pts.push_back(u.pts);
        EXPECT_EQ(u.dts, int64_t(k) * 3600) << k;
        EXPECT_LE(u.dts, u.pts) << k;
        EXPECT_EQ(u.duration, 3600) << k;
        EXPECT_EQ(bool(u.flags & kUnitDelayed), u.pts != u.dts) << k;
        if (k > 0) {
            // The look-ahead flag on one picture has to agree with the GOP header found on the
            // next, in both directions.
            EXPECT_EQ(bool(units[k - 1].info.flags & kUnitNextStartsGop), bool(u.flags & kUnitGopHeader)) << k;
        }
    }
    // Sorted, the display times must be 3600, 7200, 10800 and so on, which rules out a slot that
    // is left empty or given to two pictures.
    std::sort(pts.begin(), pts.end());
    for (size_t k = 0; k < pts.size(); ++k)
        EXPECT_EQ(pts[k], int64_t(k + 1) * 3600) << k;
    EXPECT_TRUE(units[0].info.flags & kUnitSequenceHeader);
    EXPECT_EQ(units[0].info.bufferSize % 2048, 0);
    EXPECT_GT(units[0].info.bitRate, 4000000);
}

TEST(MuxEngine, RateConfiguration)
{
    // Configure answers 1 when it accepts the rate and 3 when it refuses. With force a VCD takes
    // 50000000 as given, without it the same rate is refused. The DVD row asks for 5000000 without
    // force and gets 10080000.
    const struct {
        int standard;
        const char* video;
        const char* audio;
        int bitrate;
        int force;
        int configure;
        int muxRate;
        int lastError;
    } cases[] = {
        {kMuxVcd, "vcd.m1v", "vcd.mp2", 50000000, 0, 3, 0, RC_RATE_TOO_HIGH},
        {kMuxVcd, "vcd.m1v", "vcd.mp2", 50000000, 1, 1, 50000000, 0},
        // Without Force a real VCD pair (1150 + 224 kbit/s) estimates above the limit.
        {kMuxVcd, "vcd.m1v", "vcd.mp2", 1411200, 0, 3, 0, RC_RATE_TOO_HIGH},
        {kMuxDvd, "dvd.m2v", "dvd.mp2", 5000000, 0, 1, 10080000, 0},
        {kMuxSvcd, "svcd.m2v", "vcd.mp2", 2000000, 1, 1, 2000000, 0},
    };
    for (const auto& c : cases) {
        VectorSource v(LoadPsFixture(c.video));
        VectorSource a(LoadPsFixture(c.audio));
        MemorySink sink;
        const MuxStreamDesc streams[2] = {{&v, kMuxVideo, 0xE0, 0}, {&a, kMuxMpegAudio, 0xC0, 0}};
        IMPEGMux* mux = nullptr;
        ASSERT_EQ(CreateStandardMux(streams, 2, &sink, c.standard, 0, c.bitrate, 0, c.force, 1, &mux), 0);
        mux->Start();
        EXPECT_EQ(mux->Configure(), c.configure) << c.standard << " " << c.bitrate << " " << c.force;
        // A refused row has no rate to compare; its 0 in the table is only a filler.
        if (c.configure == 1) {
            EXPECT_EQ(mux->GetMuxRate(), c.muxRate) << c.standard;
        }
        EXPECT_EQ(mux->GetLastError(), c.lastError) << c.standard;
        delete mux;
    }
    // An unknown stream type and an unknown standard, 9 in both cases, must each be refused at
    // creation with the engine pointer left null. The source can be empty because no engine ever
    // runs.
    IMPEGMux* mux = nullptr;
    MemorySink sink;
    VectorSource v({});
    const MuxStreamDesc bad[1] = {{&v, 9, 0xE0, 0}};
    EXPECT_EQ(CreateStandardMux(bad, 1, &sink, kMuxDvd, 0, 0, 0, 1, 1, &mux), RC_FAILURE);
    const MuxStreamDesc good[1] = {{&v, kMuxVideo, 0xE0, 0}};
    EXPECT_EQ(CreateStandardMux(good, 1, &sink, 9, 0, 0, 0, 1, 1, &mux), RC_FAILURE);
    EXPECT_EQ(mux, nullptr);
}

TEST(MuxEngine, PassesGiveTheElementaryStreamsBack)
{
    const struct {
        int standard;
        const char* video;
        const char* audio;
        bool ac3;
        int bitrate;
        int packSize;  // 0: packs of any size
        bool timely;   // the streams fit the mux rate
    } cases[] = {
        {kMuxDvd, "dvd.m2v", "dvd.mp2", false, 10080000, 2048, true},
        {kMuxDvd, "dvd.m2v", "dvd.ac3", true, 10080000, 2048, true},
        // 2.5 s of audio beside 4 s of video: every picture still comes.
        {kMuxDvd, "dvd.m2v", "short48.mp2", false, 10080000, 2048, true},
        // 200 KB pictures at 25 fps: far beyond the rate, but every byte passes.
        {kMuxDvd, "big.m2v", "dvd.mp2", false, 10080000, 2048, false},
        {kMuxVcd, "vcd.m1v", "vcd.mp2", false, 1411200, 2324, true},
        {kMuxVcd, "vcd.m1v", "short.mp2", false, 1411200, 2324, true},
        {kMuxSvcd, "svcd.m2v", "vcd.mp2", false, 2788800, 2324, true},
        {kMuxSvcd, "svcd.m2v", "short.mp2", false, 2788800, 2324, true},
        {kMuxMpeg1, "vcd.m1v", "vcd.mp2", false, 2000000, 0, true},
        {kMuxMpeg2, "dvd.m2v", "dvd.mp2", false, 10080000, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.video) + " + " + c.audio + " standard " + std::to_string(c.standard));
        const PassResult r = RunPass(c.standard, c.video, c.audio, c.ac3, c.bitrate, 1);
        // Saved before the checks, so that the stream of a failing case is on disk as well.
        SaveOutput("engine_" + std::to_string(c.standard) + "_" + c.video + "_" + c.audio + ".mpg", r.stream);
        EXPECT_EQ(r.configure, 1);
        EXPECT_EQ(r.lastError, RC_END_OF_DATA);
        const PsContents ps = ReadProgramStream(r.stream);
        ASSERT_TRUE(ps.valid) << ps.error;
        const std::vector<BYTE> video = LoadPsFixture(c.video), audio = LoadPsFixture(c.audio);
        // at() throws when the output holds no packet of that stream, which fails the test instead
        // of comparing against an empty payload.
        const std::vector<BYTE>& outVideo = ps.payloads.at(0xE0);
        const std::vector<BYTE>& outAudio = ps.payloads.at(c.ac3 ? 0xBD : 0xC0);
        // Every input to its end, whichever is shorter.
        EXPECT_EQ(outVideo, video);
        EXPECT_EQ(outAudio, audio);
        int64_t lastScr = -1;
        for (size_t k = 0; k < ps.packs.size(); ++k) {
            const PsPack& p = ps.packs[k];
            // The last pack is exempt, because the reader counts everything up to the end of the
            // stream into it, an end code included.
            if (c.packSize && k + 1 < ps.packs.size()) {
                EXPECT_EQ(int(p.size), c.packSize) << "pack " << k;
            }
            // The clock must rise strictly from pack to pack; starting at -1 lets the first pack
            // carry 0.
            EXPECT_GT(p.scr, lastScr) << "pack " << k;
            lastScr = p.scr;
        }
        // These two standards have no fixed pack size, so no pack needs filling up.
        if (c.standard == kMuxMpeg1 || c.standard == kMuxMpeg2) {
            EXPECT_EQ(ps.paddingPackets, 0);
        }
        // Every time-stamped packet arrives before its decoding time.
        for (const PsPacket& pk : ps.packets) {
            // Packets without a stamp have no deadline. The oversized pictures are left out too:
            // 200 KB at 25 fps is about 40 Mbit/s against a mux rate of 10.08.
            if (pk.pts < 0 || !c.timely)
                continue;
            // The deadline is the DTS, or the PTS where the packet has no DTS. A packet due at
            // 3600 must sit in a pack whose clock reads 3600 or less.
            const int64_t due = pk.dts >= 0 ? pk.dts : pk.pts;
            int64_t scr = 0;
            for (const PsPack& p : ps.packs)
                if (p.offset == pk.packOffset)
                    scr = p.scr;
            EXPECT_LE(scr, due) << "stream " << pk.streamId;
        }
    }
}

TEST(MuxEngine, DvdStreamsHaveANavigationPackBeforeEachGop)
{
    const PassResult r = RunPass(kMuxDvd, "dvd.m2v", "dvd.mp2", false, 10080000, 1);
    const PsContents ps = ReadProgramStream(r.stream);
    ASSERT_TRUE(ps.valid) << ps.error;
    int navigation = 0;
    for (const PsPack& p : ps.packs)
        navigation += p.navigation;
    // 100 pictures in GOPs of 12, the leading navigation pack besides.
    EXPECT_GE(navigation, 9);
    // The packet after a navigation pack is video with PTS and DTS and
    // starts with a sequence header.
    for (size_t k = 0; k + 1 < ps.packs.size(); ++k) {
        // The leading pack is passed over, and the loop ends one pack early because it looks at
        // the one that follows.
        if (!ps.packs[k].navigation || k == 0)
            continue;
        for (const PsPacket& pk : ps.packets)
            if (pk.packOffset == ps.packs[k + 1].offset) {
                EXPECT_EQ(pk.streamId, 0xE0) << "pack " << k + 1;
                // The reader leaves -1 for a stamp that is absent, so these two checks demand that
                // both are present.
                EXPECT_GE(pk.pts, 0) << "pack " << k + 1;
                EXPECT_GE(pk.dts, 0) << "pack " << k + 1;
            }
    }
}

TEST(MuxEngine, StalledInputEndsThePass)
{
    for (bool video : {true, false}) {
        const auto start = std::chrono::steady_clock::now();
        // One input at a time stops, the video after 300000 bytes or the audio after 40000, while
        // -1 lets the other run on. RunPass releases the source only after its loop, so the engine
        // has to give up by itself, and its error must name the input that stalled.
        const PassResult r =
            RunPass(kMuxSvcd, "svcd.m2v", "vcd.mp2", false, 2788800, 1, video ? 300000 : -1, video ? -1 : 40000);
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.lastError, video ? RC_VIDEO_FAILED : RC_AUDIO_FAILED);
        EXPECT_LT(seconds, 15.0);
    }
}
