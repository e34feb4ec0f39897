// The DVD shrink's requantisation callback in Wine's graph manager with the
// stand-in splitter and writer and the requantiser (registered, or our own
// in-process subclass of it where a test needs to watch or hold it).
#include "CRequantDVD.h"
#include "GraphTestSupport.h"

#include "ClassRegistration.h"
#include "FileHelpers.h"
#include "GraphDiagnostics.h"
#include "iDirectShowLog.h"
#include "MpegRequantFilter.h"
#include "TestFiles.h"

#include <FileUtil.h>
#include <ShrinkDvd.h>

#include <irequant.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using graphtest::ComScope;
using graphtest::in;
using graphtest::out;
using graphtest::RecordingLog;

namespace {

// Every test starts as a new shrink job does.
struct JobScope {
    JobScope() { ResetRequantEvents(); }
    ~JobScope() { ResetRequantEvents(); }
};

std::atomic<int> g_lastQuality{-1};
std::atomic<int> g_liveFilters{0};

// The real requantiser that notes the share it is given, counts its
// instances and, when asked, holds its first sample until a stop is
// requested, so that a call is surely running when it is stopped.
class WatchedRequant : public MpegRequantFilter {
public:
    WatchedRequant(LPUNKNOWN outer, bool hold) : MpegRequantFilter(outer), m_hold(hold) { ++g_liveFilters; }
    ~WatchedRequant() override { --g_liveFilters; }
    STDMETHODIMP SetQuality(int percent) override
    {
        g_lastQuality = percent;
        return MpegRequantFilter::SetQuality(percent);
    }
    HRESULT Receive(IMediaSample* sample) override
    {
        if (m_hold)
            WaitForSingleObject(RequantStopRequest().GetHandle(), 20000);
        return MpegRequantFilter::Receive(sample);
    }

private:
    bool m_hold;
};

kit::Creator Watched(bool hold)
{
    return [hold](LPUNKNOWN outer, HRESULT* phr) -> CUnknown* {
        *phr = S_OK;
        return new WatchedRequant(outer, hold);
    };
}

LONGLONG SizeOf(const std::string& file)
{
    LONGLONG size = -1;
    GetFileSize64(file.c_str(), &size);
    return size;
}

bool Exists(const std::string& file)
{
    return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

// Below the limit the input is copied as it is; at the limit it goes
// through the graph with the platform's MPEG-2 Splitter.
TEST(RequantFile, CopiesBelowTheLimitAndRequantisesFromIt)
{
    ComScope com;
    JobScope job;
    {
        RecordingLog log;
        const std::string copy = out("copied.m2v");
        EXPECT_EQ(RequantFile(in("title_204799.mpg").c_str(), copy.c_str(), 1.25), 0);
        EXPECT_TRUE(graphtest::SameBytes(copy, in("title_204799.mpg")));
        EXPECT_FALSE(log.Has("Adding filter: Tervalis MPEG Requant"));
    }
    {
        RecordingLog log;
        const std::string shrunk = out("limit.m2v");
        EXPECT_EQ(RequantFile(in("title_204800.mpg").c_str(), shrunk.c_str(), 1.25), 0);
        EXPECT_TRUE(log.Has("Adding filter: MPEG-2 Splitter"));
        EXPECT_TRUE(log.Has("Adding filter: Tervalis MPEG Requant"));
        EXPECT_TRUE(log.Has("Adding filter: Tervalis Dump"));
        EXPECT_GT(SizeOf(shrunk), 0);
        EXPECT_LT(SizeOf(shrunk), 204800);
    }
    // A missing input is a failed copy.
    EXPECT_EQ(RequantFile(in("no_such_title.m2v").c_str(), out("none.m2v").c_str(), 1.0), -9);
}

// The DVD shrink hands over bare video streams (".m2v"): the push source
// opens them, no splitter is added, and at 1.25 the whole title keeps
// under 80 % of its bytes (the host check finds them equal to the program
// stream's through the splitter).
TEST(RequantFile, OpensTheBareVideoTheShrinkHandsOver)
{
    ComScope com;
    JobScope job;
    for (const char* input : {"title_204800.m2v", "title.m2v"}) {
        SCOPED_TRACE(input);
        RecordingLog log;
        const std::string shrunk = out(std::string("bare_") + input);
        ASSERT_EQ(RequantFile(in(input).c_str(), shrunk.c_str(), 1.25), 0);
        EXPECT_TRUE(log.Has("Adding filter: PushSource"));
        EXPECT_FALSE(log.Has("Adding filter: MPEG-2 Splitter"));
        EXPECT_TRUE(log.Has("Adding filter: Tervalis MPEG Requant"));
        EXPECT_GT(SizeOf(shrunk), SizeOf(in(input)) / 2);
        EXPECT_LE(SizeOf(shrunk), SizeOf(in(input)) * 80 / 100 + 4096);
    }
}

TEST(RequantFile, FactorReachesTheFilterAsAPercentage)
{
    ComScope com;
    JobScope job;
    kit::ClassRegistration watched(CLSID_MpegRequant, Watched(false));
    const struct {
        double factor;
        int quality;
    } rows[] = {{0.5, 100}, {1.0, 100}, {1.25, 80}, {3.0, 33}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.factor);
        g_lastQuality = -1;
        EXPECT_EQ(RequantFile(in("title_204800.mpg").c_str(), out("factor.m2v").c_str(), row.factor), 0);
        EXPECT_EQ(g_lastQuality, row.quality);
    }
    EXPECT_EQ(g_liveFilters, 0);
}

// The whole title at 1.25 keeps under 80 % of its bytes (the host check
// decodes the output of the outputs writer).
TEST(RequantFile, ShrinksATitle)
{
    ComScope com;
    JobScope job;
    const std::string shrunk = out("title_125_test.m2v");
    ASSERT_EQ(RequantFile(in("title.mpg").c_str(), shrunk.c_str(), 1.25), 0);
    const LONGLONG before = SizeOf(in("title.mpg.video.es")), after = SizeOf(shrunk);
    EXPECT_GT(after, before / 2);
    EXPECT_LE(after, before * 80 / 100 + 4096);
}

TEST(RequantFile, WithoutTheRequantiserTheGraphIsNotBuilt)
{
    ComScope com;
    JobScope job;
    kit::ClassRegistration hidden(CLSID_MpegRequant, [](LPUNKNOWN, HRESULT* phr) -> CUnknown* {
        *phr = REGDB_E_CLASSNOTREG;
        return nullptr;
    });
    DeleteFileA((std::string(DirectShow::GetGraphFileFolder()) + "qz_error.grf").c_str());
    graphtest::g_events.clear();
    graphtest::SavingGraphRegistration saving;
    ASSERT_TRUE(saving.Active());
    const std::string target = out("unbuilt.m2v");
    DeleteFileA(target.c_str());
    EXPECT_EQ(RequantFile(in("title.mpg").c_str(), target.c_str(), 2.0), -1);
    // The folder is known once a graph file was written.
    const std::string written = std::string(DirectShow::GetGraphFileFolder()) + "qz_error.grf";
    EXPECT_TRUE(Exists(written)) << written;
    EXPECT_EQ(graphtest::g_events, std::vector<std::string>{"save"});
}

// A stop during a call ends it with the graph and its filters gone and no
// output; every later call of the job is stopped too and writes nothing,
// until a new job resets the events.
TEST(RequantFile, StopEndsTheCallAndEveryLaterCallOfTheJob)
{
    ComScope com;
    JobScope job;
    kit::ClassRegistration held(CLSID_MpegRequant, Watched(true));
    const std::string target = out("stopped.m2v");
    std::thread user([] {
        Sleep(500);
        RequantStopRequest().Set();
    });
    const DWORD begin = GetTickCount();
    const int result = RequantFile(in("title.mpg").c_str(), target.c_str(), 1.25);
    const DWORD took = GetTickCount() - begin;
    user.join();
    EXPECT_EQ(result, -3);
    EXPECT_LT(took, 5000u);
    EXPECT_EQ(g_liveFilters, 0);
    EXPECT_TRUE(RequantStopped().Wait(0));
    EXPECT_FALSE(Exists(target));

    for (const char* input : {"title.mpg", "title_204799.mpg"}) {
        SCOPED_TRACE(input);
        const std::string later = out(std::string("later_") + input + ".m2v");
        DeleteFileA(later.c_str());
        EXPECT_EQ(RequantFile(in(input).c_str(), later.c_str(), 1.25), -3);
        EXPECT_FALSE(Exists(later));
    }

    ResetRequantEvents();
    EXPECT_EQ(RequantFile(in("title_204799.mpg").c_str(), out("next_job.m2v").c_str(), 1.25), 0);
}

namespace {

std::vector<std::string> FilesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& file : qorv::filesWithWriteTimes(dir))
        names.push_back(file.first);
    return names;
}

std::vector<std::string> g_shrinkErrors;
int RecordShrinkError(int type, const char* text)
{
    if (type == 0)
        g_shrinkErrors.push_back(text ? text : "");
    return 0;
}

}  // namespace

// RequantFile as the DVD shrink's callback: the two-title-set DVD shrunk to
// 70 % through the graph, one stream at a time and on several threads, is,
// file for file, what the shrink tool makes with the requantiser engine
// alone (which the host check judges).
TEST(RequantFile, IsTheDvdShrinksRequantiser)
{
    ComScope com;
    JobScope job;
    const std::string src = mvxtest::fixturePath("mpegdvd_shrink_real", "src") + "\\VIDEO_TS";
    const std::string engine = mvxtest::fixturePath("mpegdvd_shrink_real", "out") + "\\VIDEO_TS";
    const std::string root = out("shrink"), result = root + "\\VIDEO_TS", tmp = root + "\\tmp";
    for (const std::string& dir : {result, tmp}) {
        for (const std::string& f : FilesIn(dir))
            DeleteFileA((dir + "\\" + f).c_str());
        CreateDirectoryA(root.c_str(), nullptr);
        CreateDirectoryA(dir.c_str(), nullptr);
    }
    LONGLONG size = 0;
    for (const std::string& f : FilesIn(src))
        size += SizeOf(src + "\\" + f);
    ASSERT_GT(size, 0);
    // One graph at a time, and one graph per title set's stream at once as
    // the program runs them.
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        for (const std::string& f : FilesIn(result))
            DeleteFileA((result + "\\" + f).c_str());
        g_shrinkErrors.clear();
        ASSERT_EQ(shrinkdvdOnThreads(src.c_str(), result.c_str(), tmp.c_str(), size * 70 / 100, 0, RequantFile,
                                     RecordShrinkError, nullptr, nullptr, nullptr, threads),
                  0)
            << (g_shrinkErrors.empty() ? "" : g_shrinkErrors.front());
        const std::vector<std::string> made = FilesIn(engine);
        ASSERT_GE(made.size(), 7u);
        EXPECT_EQ(FilesIn(result).size(), made.size());
        for (const std::string& f : made)
            EXPECT_TRUE(graphtest::SameBytes(result + "\\" + f, engine + "\\" + f)) << f;
        EXPECT_TRUE(FilesIn(tmp).empty());
    }
}
