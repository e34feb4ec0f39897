// The exported demultiplexer, found by name in the running program: stream
// copies identical to ffmpeg's, the track rules and results, transport and
// random inputs, a failing write, and damaged streams in guarded buffers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "ConvertTestFiles.h"
#include "GuardedBuffer.h"
#include "MpegDemux.h"
#include "TestFiles.h"

using namespace cvtest;

namespace {

// These match 32-bit stdcall exports, whose names end in the size of the arguments: three of four
// bytes make @12, four @16 and six @24. The callee removes the arguments, so a type with another
// count would upset the stack.
typedef int(WINAPI* TracksFn)(const char*, DemuxTrack*, DemuxProgressProc);
typedef int(WINAPI* OneFn)(int, const char*, const char*, const char*, const char*, DemuxProgressProc);
typedef int(WINAPI* PairFn)(const char*, const char*, const char*);
typedef int(WINAPI* Pair2Fn)(const char*, const char*, const char*, int);
typedef int(WINAPI* AudioFn)(const char*, const char*, int, int);

template <typename F> F exported(const char* name)
{
    // A null module name means the running program itself. A name it does not export gives null.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), name)));
}

std::vector<uint8_t> bytesOf(const std::string& path)
{
    return mvxtest::readWholeFile(path);
}

// Copies of the fixture under other names in the output folder.
std::string copyAs(const std::string& source, const std::string& name)
{
    std::string target = out(name);
    CopyFileA(in(source).c_str(), target.c_str(), FALSE);
    return target;
}

TEST(MpegDemux, ExportsCopyStreamsAsFfmpegDoes)
{
    TracksFn tracks = exported<TracksFn>("_mpegdemuxtracks@12");
    ASSERT_NE(nullptr, tracks);
    for (const char* name : {"_mpegdemux@12", "_mpegdemux1@24", "_mpegdemux2@16", "_mpegdemux_audio@16"})
        EXPECT_NE(nullptr, exported<void*>(name)) << name;

    // The two copies differ only in the case of the extension, so a difference in the results
    // below comes from the name.
    const std::string lower = copyAs("demux.vob", "title.vob"), upper = copyAs("demux.vob", "title.VOB");
    const std::string ac3 = out("title.ac3"), m2v = out("title.m2v"), whole = out("title.bd");
    // The tracks form a linked list: the first points at t[1], and null ends the chain.
    DemuxTrack t[2] = {{4, 0xE0, -1, m2v.c_str(), &t[1], 0}, {4, 0xBD, 0x80, ac3.c_str(), nullptr, 0}};
    ASSERT_EQ(kDemuxOk, tracks(lower.c_str(), t, nullptr));
    EXPECT_EQ(bytesOf(in("demux.vob.m2v")), bytesOf(m2v));
    EXPECT_EQ(bytesOf(in("demux.vob.ac3")), bytesOf(ac3));
    EXPECT_NE(0, t[0].result);  // the first time stamp

    // Without ".vob" in the name the private stream keeps its substream headers.
    DemuxTrack w = {4, 0xBD, 0x80, whole.c_str(), nullptr, 0};
    ASSERT_EQ(kDemuxOk, tracks(upper.c_str(), &w, nullptr));
    std::vector<uint8_t> with = bytesOf(whole), without = bytesOf(ac3);
    ASSERT_GT(with.size(), without.size());
    EXPECT_EQ(0x80, with[0]);
    // The headers kept are four bytes each and begin with the substream id 0x80, so the surplus is
    // a multiple of four.
    EXPECT_EQ(0, (with.size() - without.size()) % 4);

    // MPEG-1 system stream through the two-stream export.
    PairFn pair = exported<PairFn>("_mpegdemux@12");
    const std::string v1 = out("sys.m1v"), a1 = out("sys.mp2");
    EXPECT_EQ(0, pair(in("demux1.mpg").c_str(), v1.c_str(), a1.c_str()));
    EXPECT_EQ(bytesOf(in("demux1.mpg.m1v")), bytesOf(v1));
    EXPECT_EQ(bytesOf(in("demux1.mpg.mp2")), bytesOf(a1));
    AudioFn audio = exported<AudioFn>("_mpegdemux_audio@16");
    EXPECT_EQ(0, audio(lower.c_str(), ac3.c_str(), 0xBD, 0x80));
    EXPECT_EQ(bytesOf(in("demux.vob.ac3")), bytesOf(ac3));
    for (const std::string& f : {lower, upper, ac3, m2v, whole, v1, a1})
        DeleteFileA(f.c_str());
}

TEST(MpegDemux, TrackRulesAndResults)
{
    const std::string vob = in("demux.vob");
    const std::string a = out("t_a.bin"), b = out("t_b.bin");
    // Two tracks of one id: the first gets the data.
    DemuxTrack two[2] = {{4, 0xE0, -1, a.c_str(), &two[1], 0}, {4, 0xE0, -1, b.c_str(), nullptr, 0}};
    EXPECT_EQ(kDemuxOk, mpegdemuxtracks(vob.c_str(), two, nullptr));
    EXPECT_GT(fileSize(a), 100000);
    // Size 0 and not -1: the second file is created although nothing goes into it.
    EXPECT_EQ(0, fileSize(b));
    DeleteFileA(a.c_str());
    DeleteFileA(b.c_str());

    // Eleven tracks are refused before any file is made.
    std::vector<std::string> names;
    DemuxTrack eleven[11];
    for (int i = 0; i < 11; ++i)
        names.push_back(out("eleven" + std::to_string(i)));
    // The names are complete before their c_str() pointers are taken; a push_back that moved the
    // strings could leave earlier pointers dangling.
    for (int i = 0; i < 11; ++i)
        eleven[i] = {4, 0xC0 + i, -1, names[i].c_str(), i < 10 ? &eleven[i + 1] : nullptr, 0};
    EXPECT_EQ(kDemuxTooManyTracks, mpegdemuxtracks(vob.c_str(), eleven, nullptr));
    for (const std::string& n : names)
        EXPECT_FALSE(exists(n)) << n;

    // Each row runs a single track. 0x100 is the first id that does not fit a byte, tried once as
    // stream and once as substream.
    const struct {
        const char* input;
        DemuxTrack track;
        int result;
    } cases[] = {
        {"missing.vob", {4, 0xE0, -1, a.c_str(), nullptr, 0}, kDemuxNoInput},
        {"random.bin", {4, 0xE0, -1, a.c_str(), nullptr, 0}, kDemuxUnknownType},
        {"demux.vob", {4, 0x100, -1, a.c_str(), nullptr, 0}, kDemuxBadStreamId},
        {"demux.vob", {4, 0xE0, -1, "Z:\\no\\such\\folder\\x", nullptr, 0}, kDemuxOutputError},
        {"demux.vob", {3, 0xE0, -1, a.c_str(), nullptr, 0}, kDemuxNoFileName},
        {"demux.vob", {5, 0xBD, 0x100, a.c_str(), nullptr, 0}, kDemuxBadSubstreamId},
        {"demux.ts", {4, 0xE0, -1, a.c_str(), nullptr, 0}, kDemuxOk},
    };
    // Taken by value because the run needs a writable track, while the table is const.
    for (auto c : cases) {
        EXPECT_EQ(c.result, mpegdemuxtracks(in(c.input).c_str(), &c.track, nullptr)) << c.input;
        DeleteFileA(a.c_str());
    }
    // A transport stream is counted only: the track's file stays empty.
    DemuxTrack ts = {4, 0xE0, -1, a.c_str(), nullptr, 0};
    EXPECT_EQ(kDemuxOk, mpegdemuxtracks(in("demux.ts").c_str(), &ts, nullptr));
    EXPECT_EQ(0, fileSize(a));
    DeleteFileA(a.c_str());
    // Ids parsed from text: unparsable text is no id.
    EXPECT_EQ(kDemuxBadStreamId, mpegdemux1(4, vob.c_str(), "E0", a.c_str(), nullptr, nullptr));
    DeleteFileA(a.c_str());
}

TEST(MpegDemux, FailedWriteEndsWithResultTenAfterTheSummary)
{
    const std::string a = out("fail.m2v");
    DemuxTrack t = {4, 0xE0, -1, a.c_str(), nullptr, 0};
    DemuxFailWritesAfter(40000);
    EXPECT_EQ(kDemuxWriteError, mpegdemuxtracks(in("demux.vob").c_str(), &t, nullptr));
    // Lifts the limit again for what follows. The check above is an EXPECT, so this line is
    // reached even when it fails.
    DemuxFailWritesAfter(-1);
    // 32768 bytes went out in whole blocks below the limit of 40000; the block that would pass it
    // is not written even in part.
    EXPECT_EQ(32768, fileSize(a));  // the blocks written before the failure
    DeleteFileA(a.c_str());
}

namespace {

int g_reports = 0;
void WINAPI countReport(int, int)
{
    ++g_reports;
}
// Looks at the count that countReport raises: no after reports one and two, yes after the third. A
// fourth report would mean the stop was not obeyed at once.
bool stopAtThirdReport()
{
    return g_reports >= 3;
}

}  // namespace

TEST(MpegDemux, AStopEndsTheRunAtTheReportItAnswers)
{
    const std::string a = out("stopped.m2v");
    DemuxTrack t = {4, 0xE0, -1, a.c_str(), nullptr, 0};
    g_reports = 0;
    EXPECT_EQ(kDemuxStopped, DemuxTracksUntilStopped(in("demux.vob").c_str(), &t, countReport, stopAtThirdReport));
    EXPECT_EQ(3, g_reports);
    EXPECT_LT(fileSize(a), fileSize(in("demux.vob")));
    g_reports = 0;
    // The same run without a stop reports more than three times, which shows that the first was
    // really cut short. The count is global and has to be reset before each run.
    EXPECT_EQ(kDemuxOk, DemuxTracksUntilStopped(in("demux.vob").c_str(), &t, countReport, nullptr));
    EXPECT_GT(g_reports, 3);
    DeleteFileA(a.c_str());
}

// Truncations and bit flips of a program stream and a transport stream,
// each in a buffer that ends at a guard page, never fault.
TEST(MpegDemux, DamagedStreamsInGuardedBuffersNeverFault)
{
    const std::string v = out("damage.m2v"), ac3 = out("damage.ac3"), mpa = out("damage.mpa");
    for (const char* source : {"demux.vob", "demux1.mpg", "demux.ts"}) {
        std::vector<uint8_t> data = bytesOf(in(source));
        ASSERT_GT(data.size(), 70000u);
        data.resize(70000);
        // A fixed start value gives each source the same damage on every run, so the round number
        // in a failure message is enough to repeat it.
        uint32_t seed = 12345;
        for (int round = 0; round < 60; ++round) {
            std::vector<uint8_t> damaged = data;
            seed = seed * 1103515245 + 12345;
            // Rounds 0 to 29 shorten the data to between 0 and 69999 bytes and flip nothing;
            // rounds 30 to 59 keep all 70000 bytes and flip 20 bits. The position comes from the
            // higher bits because the lowest ones of this generator repeat after a few steps.
            size_t cut = round < 30 ? (seed >> 8) % damaged.size() : damaged.size();
            for (int f = 0; f < (round < 30 ? 0 : 20); ++f) {
                seed = seed * 1103515245 + 12345;
                // The low three bits of the seed pick the bit: a seed ending in binary 101 flips 1
                // << 5, or 0x20.
                damaged[(seed >> 8) % damaged.size()] ^= static_cast<uint8_t>(1u << (seed & 7));
            }
            damaged.resize(cut);
            mvxtest::GuardedBuffer buf(damaged);
            DemuxTrack t[3] = {{4, 0xE0, -1, v.c_str(), &t[1], 0},
                               {5, 0xBD, 0x80, ac3.c_str(), &t[2], 0},
                               {4, 0xC0, -1, mpa.c_str(), nullptr, 0}};
            int rc = DemuxBuffer(buf.data(), buf.size(), "damage.vob", t, nullptr);
            // Damaged input may end in success or in an error, so the result is only held to the
            // range 0 to 10; what counts is that the call returns.
            EXPECT_GE(rc, 0) << source << " round " << round;
            EXPECT_LE(rc, 10) << source << " round " << round;
        }
    }
    for (const std::string& f : {v, ac3, mpa})
        DeleteFileA(f.c_str());
}

}  // namespace
