// The multiplex tool's graphs in Wine's graph manager with the stand-in
// writer, splitter and multiplexer registered in the prefix: the
// demultiplex graph's elementary streams against ffmpeg's stream copies,
// its boxes and graph file, and the multiplexer settings of each mode.
#include "OfflineMuxGraphs.h"
#include "GraphTestSupport.h"

#include "ClassRegistration.h"
#include "GraphDiagnostics.h"
#include "iDirectShowLog.h"
#include "nFilterGraph.h"
#include "TestFiles.h"

#include <imux.h>
#include <outside_filters.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using graphtest::in;
using graphtest::out;
using graphtest::ComScope;
using graphtest::RecordingLog;

namespace {

// Makes a creator that fails each time, so that a ClassRegistration holding it makes a class
// behave as if it were not registered. The tests use it to take one filter away and see which step
// of the graph building reports that.
kit::Creator Refusing()
{
    return [](LPUNKNOWN, HRESULT* phr) -> CUnknown* {
        *phr = REGDB_E_CLASSNOTREG;
        return nullptr;
    };
}

// A multiplexer with IMux that reports an older version and records the
// calls it gets; it has no pins, so the graph ends at the connections.
class OldMux : public CBaseFilter, public IMux {
public:
    // The list of calls is shared with the test because the graph decides when the filter is
    // destroyed; the test can read the calls whether or not the filter still exists. CBaseFilter
    // is constructed before m_lock and only stores its address at that point.
    OldMux(std::shared_ptr<std::vector<std::string>> calls, HRESULT* phr)
        : CBaseFilter("old mux", nullptr, &m_lock, CLSID_OfflineMuxer, phr), m_calls(std::move(calls))
    {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        // IMux has to be answered here, as CBaseFilter knows nothing of it; without this branch
        // the settings calls could never reach the object. GetInterface adds the reference that
        // the caller later releases.
        if (riid == IID_IMux)
            return GetInterface(static_cast<IMux*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }

    // The comma expression records the call, writes the version and yields S_OK. 1100 is lower
    // than the 1200 that the registered multiplexer reports in ModesConfigureTheMultiplexer, and
    // this is what makes the caller leave out the time stamp mode.
    STDMETHODIMP GetVersion(int* v) override { return Note("GetVersion"), *v = 1100, S_OK; }
    // The getters other than GetVersion report success without writing to their argument and
    // without recording anything, so a caller keeps whatever value its variable held before.
    STDMETHODIMP get_Bitrate(int*) override { return S_OK; }
    STDMETHODIMP put_Bitrate(int b) override { return Note("put_Bitrate " + std::to_string(b)); }
    STDMETHODIMP get_MaxDelay(int*) override { return S_OK; }
    // The delay and pause setters are not recorded either: a call to one of them would not show up
    // in the list that the test compares.
    STDMETHODIMP put_MaxDelay(int) override { return S_OK; }
    STDMETHODIMP get_Delay(int*) override { return S_OK; }
    STDMETHODIMP put_Delay(int) override { return S_OK; }
    STDMETHODIMP get_Cbr(int*) override { return S_OK; }
    STDMETHODIMP put_Cbr(int c) override { return Note("put_Cbr " + std::to_string(c)); }
    STDMETHODIMP get_Force(int*) override { return S_OK; }
    STDMETHODIMP put_Force(int f) override { return Note("put_Force " + std::to_string(f)); }
    STDMETHODIMP get_PauseOutput(int*) override { return S_OK; }
    STDMETHODIMP put_PauseOutput(int) override { return S_OK; }
    STDMETHODIMP get_Standard(int*) override { return S_OK; }
    STDMETHODIMP put_Standard(int s) override { return Note("put_Standard " + std::to_string(s)); }
    STDMETHODIMP get_StatusText(char**) override { return S_OK; }
    STDMETHODIMP get_AudioTypeText(char**) override { return S_OK; }
    STDMETHODIMP get_VideoTypeText(char**) override { return S_OK; }
    STDMETHODIMP get_MuxRate(int*) override { return S_OK; }
    STDMETHODIMP get_TimeStampMode(int*) override { return S_OK; }
    STDMETHODIMP put_TimeStampMode(int m) override { return Note("put_TimeStampMode " + std::to_string(m)); }

private:
    // Returns S_OK so that a setter can record its call and give its result in one expression. The
    // order of the entries is the order of the calls.
    HRESULT Note(const std::string& call)
    {
        m_calls->push_back(call);
        return S_OK;
    }
    CCritSec m_lock;
    std::shared_ptr<std::vector<std::string>> m_calls;
};

// Looks a filter up by its name in the graph and returns its IMux, or null when there is no such
// filter or it lacks the interface. The caller owns the returned reference and must release it.
IMux* FindMux(DirectShow::nFilterGraph& graph, const wchar_t* name)
{
    IBaseFilter* filter = nullptr;
    if (FAILED(graph.GetGraphBuilder()->FindFilterByName(name, &filter)) || !filter)
        return nullptr;
    IMux* mux = nullptr;
    // The result needs no check of its own: if the interface is missing, mux stays null and that
    // is what the caller gets. The filter's reference is released in either case, since mux holds
    // its own.
    filter->QueryInterface(IID_IMux, reinterpret_cast<void**>(&mux));
    filter->Release();
    return mux;
}

// Reads the bit rate a newly created multiplexer starts with, outside any graph. Mode 3 is
// expected to leave that rate alone, so its row cannot hold a fixed number. The result is -1 when
// the class cannot be created.
int DefaultMuxBitrate()
{
    IMux* mux = nullptr;
    if (FAILED(
            CoCreateInstance(CLSID_MpegMuxer, nullptr, CLSCTX_INPROC_SERVER, IID_IMux, reinterpret_cast<void**>(&mux))))
        return -1;
    int bitrate = -1;
    mux->get_Bitrate(&bitrate);
    mux->Release();
    return bitrate;
}

}  // namespace

TEST(DemuxGraph, WritesTheElementaryStreamsAsFfmpegCopiesThem)
{
    // Declared first in each test so that it is destroyed last, after the graphs and the
    // interfaces they hold.
    ComScope com;
    for (const char* source : {"pal_dvd.mpg", "plain.vob"}) {
        SCOPED_TRACE(source);
        graphtest::BoxRecorder boxes;
        const std::string video = out(std::string(source) + ".video"), audio = out(std::string(source) + ".audio");
        // Outputs left by an earlier run would let the comparison pass even if this run wrote
        // nothing.
        DeleteFileA(video.c_str());
        DeleteFileA(audio.c_str());
        {
            // The inner block destroys the graph, and with it the writers, before the output files
            // are read back.
            DirectShow::nFilterGraph graph;
            ASSERT_NE(BuildDemuxGraph(graph, video.c_str(), audio.c_str(), in(source).c_str()), 0);
            // The test does not start the graph itself: a result other than 0 from BuildDemuxGraph
            // means that it is already running. The wait is limited to 60000 ms, so a graph that
            // never ends fails the test instead of blocking it.
            EXPECT_EQ(graphtest::WaitForEnd(graph.GetGraphUnknown(), 60000), EC_COMPLETE);
            graph.Stop();
        }
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_TRUE(graphtest::SameBytes(video, in(std::string(source) + ".video.es")));
        EXPECT_TRUE(graphtest::SameBytes(audio, in(std::string(source) + ".audio.es")));
    }
}

// A stream cut in the middle of a pack ends normally: each output is the
// beginning of the whole stream's copy.
TEST(DemuxGraph, TruncatedSourceGivesTheBeginningOfEachStream)
{
    ComScope com;
    graphtest::BoxRecorder boxes;
    const std::string video = out("truncated.video"), audio = out("truncated.audio");
    {
        DirectShow::nFilterGraph graph;
        ASSERT_NE(BuildDemuxGraph(graph, video.c_str(), audio.c_str(), in("truncated.mpg").c_str()), 0);
        EXPECT_EQ(graphtest::WaitForEnd(graph.GetGraphUnknown(), 60000), EC_COMPLETE);
        graph.Stop();
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    for (const auto& pair : {std::make_pair(video, std::string("pal_dvd.mpg.video.es")),
                             std::make_pair(audio, std::string("pal_dvd.mpg.audio.es"))}) {
        const std::vector<std::uint8_t> part = mvxtest::readWholeFile(pair.first);
        const std::vector<std::uint8_t> whole = mvxtest::readWholeFile(in(pair.second));
        // An empty output would count as the beginning of anything, so it is ruled out first.
        ASSERT_FALSE(part.empty()) << pair.first;
        // The length check also keeps the next comparison in range: std::equal with three
        // iterators reads as many bytes from the whole stream as the part has.
        ASSERT_LT(part.size(), whole.size()) << pair.first;
        EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin())) << pair.first;
    }
}

// The graph file is written before the connections, so that a failing
// one can be looked at: the box comes after the save.
TEST(DemuxGraph, SourceWithoutAudioFailsAfterSavingTheGraph)
{
    ComScope com;
    graphtest::BoxRecorder boxes;
    RecordingLog log;
    const std::string graphFile = std::string(DirectShow::GetGraphFileFolder()) + "DeMux.grf";
    // Removed beforehand so that the existence check at the end can only be met by a file saved in
    // this run.
    DeleteFileA(graphFile.c_str());
    IUnknown* saving = graphtest::CreateSavingGraph();
    ASSERT_TRUE(saving);
    {
        // The wrapper works on the graph passed in, so that its save can be observed. The test
        // keeps its own reference to that graph and releases it after the wrapper is gone.
        DirectShow::nFilterGraph graph(saving);
        EXPECT_EQ(
            BuildDemuxGraph(graph, out("vo.video").c_str(), out("vo.audio").c_str(), in("video_only.vob").c_str()), 0);
    }
    saving->Release();
    // Saves and boxes go into one list, so a single comparison proves their order as well as that
    // there was just one of each.
    EXPECT_EQ(graphtest::g_events, (std::vector<std::string>{"save", "box: Could not connect audio output"}));
    EXPECT_TRUE(log.Has("Mux: Could not connect audio output"));
    const std::string folder = DirectShow::GetGraphFileFolder();
    EXPECT_NE(GetFileAttributesA((folder + "DeMux.grf").c_str()), INVALID_FILE_ATTRIBUTES) << folder;
}

TEST(DemuxGraph, EachFailingStepShowsItsBox)
{
    ComScope com;
    struct Case {
        const char* line;
        const char* source;
        // Tells whether StreamFileWriter is made unavailable for the case; the source file is then
        // a good one, so the writer is the only thing that can fail.
        bool hideWriter;
        const char* box;
    } cases[] = {
        {"missing source", "missing.mpg", false, "Could not find stream source"},
        {"no writer", "plain.vob", true, "Could not write video output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        graphtest::BoxRecorder boxes;
        // Stays empty for cases that hide nothing. It is declared before the graph, so it outlives
        // it, and it ends with the loop pass, so the next case finds the class registered again.
        std::unique_ptr<kit::ClassRegistration> hidden;
        if (c.hideWriter)
            hidden.reset(new kit::ClassRegistration(CLSID_StreamFileWriter, Refusing()));
        DirectShow::nFilterGraph graph;
        EXPECT_EQ(BuildDemuxGraph(graph, out("f.video").c_str(), out("f.audio").c_str(), in(c.source).c_str()), 0);
        // The whole list is compared: the failing step shows its own box and no second one follows
        // from the steps after it.
        EXPECT_EQ(boxes.Boxes(), std::vector<std::string>{c.box});
    }
}

// Each mode's values, read back from psmuxer behind the offline id.
TEST(MuxGraph, ModesConfigureTheMultiplexer)
{
    ComScope com;
    const int keptBitrate = DefaultMuxBitrate();
    // Stops here if the multiplexer could not be created, since -1 would otherwise become the
    // expected rate of mode 3.
    ASSERT_GT(keptBitrate, 0);
    struct Row {
        // Mode 9 is expected to give the same rate and standard as mode 4. The bit rate of mode 3
        // is the multiplexer's own, which shows that this mode sets a standard but no rate.
        int mode;
        int bitrate;
        int standard;
    } rows[] = {{0, 1411200, 2},     {1, 2788800, 3},  {2, 10080000, 1},
                {3, keptBitrate, 6}, {4, 10080000, 7}, {9, 10080000, 7}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        DirectShow::nFilterGraph graph;
        EXPECT_EQ(BuildMuxGraph(graph, row.mode, in("plain.vob").c_str(), out("modes.mpg").c_str()), 1);
        IMux* mux = FindMux(graph, L"vexaPEG Offline Multiplexer/R");
        ASSERT_TRUE(mux);
        // The variables start at 0, which is not an expected value in any row, so a getter that
        // wrote nothing would be noticed.
        int version = 0, bitrate = 0, standard = 0, force = 0, cbr = 0, timeStamps = 0;
        mux->GetVersion(&version);
        mux->get_Bitrate(&bitrate);
        mux->get_Standard(&standard);
        mux->get_Force(&force);
        mux->get_Cbr(&cbr);
        mux->get_TimeStampMode(&timeStamps);
        mux->Release();
        EXPECT_EQ(version, 1200);
        EXPECT_EQ(bitrate, row.bitrate);
        EXPECT_EQ(standard, row.standard);
        // Force, constant bit rate and time stamp mode are the same in each row; only rate and
        // standard depend on the mode.
        EXPECT_EQ(force, 1);
        EXPECT_EQ(cbr, 1);
        EXPECT_EQ(timeStamps, 1);
        graph.Stop();
    }
}

TEST(MuxGraph, OlderMultiplexerGetsNoTimeStampMode)
{
    ComScope com;
    auto calls = std::make_shared<std::vector<std::string>>();
    // Puts OldMux behind the offline id while the test runs. The creator keeps its own share of
    // the list, so each multiplexer it makes records into the same one.
    kit::ClassRegistration old(CLSID_OfflineMuxer,
                               [calls](LPUNKNOWN, HRESULT* phr) -> CUnknown* { return new OldMux(calls, phr); });
    RecordingLog log;
    DirectShow::nFilterGraph graph;
    EXPECT_EQ(BuildMuxGraph(graph, MUX_MODE_DVD, in("plain.vob").c_str(), out("old.mpg").c_str()), 0);
    // All settings arrive although the build returns 0, so they are made before the connection is
    // tried. GetVersion is asked after the bit rate, and with 1100 as the answer put_TimeStampMode
    // is missing from the list. The values match the row of mode 2 above.
    EXPECT_EQ(*calls, (std::vector<std::string>{"put_Bitrate 10080000", "GetVersion", "put_Standard 1", "put_Force 1",
                                                "put_Cbr 1"}));
    EXPECT_TRUE(log.Has("Mux: the multiplexer does not connect to the writer"));
}

TEST(MuxGraph, FallsBackToTheOnlineMultiplexerAndLogsFailingSteps)
{
    ComScope com;
    {
        // The block gives the offline class back before the cases below, which hide classes of
        // their own choice. The graph is declared later and so is destroyed first.
        kit::ClassRegistration hidden(CLSID_OfflineMuxer, Refusing());
        DirectShow::nFilterGraph graph;
        EXPECT_EQ(BuildMuxGraph(graph, MUX_MODE_SVCD, in("plain.vob").c_str(), out("online.mpg").c_str()), 1);
        IMux* mux = FindMux(graph, L"vexaPEG Online Multiplexer/R");
        ASSERT_TRUE(mux);
        int standard = 0;
        mux->get_Standard(&standard);
        mux->Release();
        // The same standard as in the row of mode 1 above: the fallback multiplexer is configured
        // like the offline one.
        EXPECT_EQ(standard, 3);
        graph.Stop();
    }
    struct Case {
        const char* line;
        std::vector<CLSID> hidden;
        const char* source;
        // Result 5 is expected only when neither multiplexer can be created; a missing writer or
        // source gives 0.
        int result;
        const char* logged;
    } cases[] = {
        {"no muxer",
         {CLSID_OfflineMuxer, CLSID_MpegMuxer},
         "plain.vob",
         5,
         "Mux: no program-stream multiplexer can be created"},
        {"no writer", {CLSID_StreamFileWriter}, "plain.vob", 0, "Mux: the output writer was not added"},
        {"no source", {}, "missing.mpg", 0, "Mux: no stream source"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Holds one registration for each hidden class until the end of the pass. Both multiplexer
        // ids have to be hidden for result 5, because hiding the offline one alone leads to the
        // online one, as shown above.
        std::vector<std::unique_ptr<kit::ClassRegistration>> hidden;
        for (const CLSID& clsid : c.hidden)
            hidden.emplace_back(new kit::ClassRegistration(clsid, Refusing()));
        RecordingLog log;
        DirectShow::nFilterGraph graph;
        EXPECT_EQ(BuildMuxGraph(graph, MUX_MODE_DVD, in(c.source).c_str(), out("fail.mpg").c_str()), c.result);
        EXPECT_TRUE(log.Has(c.logged));
    }
}

// A writer whose file cannot be created fails the start; the graph is
// stopped again, so that releasing it does not hang on paused filters.
TEST(DemuxGraph, OutputThatCannotBeCreatedFailsTheRun)
{
    ComScope com;
    graphtest::BoxRecorder boxes;
    RecordingLog log;
    {
        // The graph is destroyed inside the test, so a failed start that left filters paused would
        // show here as a hang.
        DirectShow::nFilterGraph graph;
        EXPECT_EQ(
            BuildDemuxGraph(graph, "Z:\\no\\such\\folder\\v.m2v", out("nf.audio").c_str(), in("plain.vob").c_str()), 0);
    }
    // This failure is only logged. The steps that fail while the graph is being built show a box,
    // but a graph that does not start shows none.
    EXPECT_TRUE(log.Has("Mux: the demultiplex graph does not run"));
    EXPECT_TRUE(boxes.Boxes().empty());
}

// The platform's MPEG-2 Splitter is mpgsplitter here: the source section's
// splitter choices 0 (the demultiplexer, which Wine lacks, then the
// splitter) and 1 open a program stream with both pins.
TEST(SplitterStandIn, ChoicesZeroAndOneOpenAProgramStream)
{
    ComScope com;
    for (int choice : {0, 1}) {
        SCOPED_TRACE(choice);
        RecordingLog log;
        DirectShow::nFilterGraph graph;
        // The filter and pin wrappers are declared after the graph and are therefore destroyed
        // before it.
        DirectShow::iBaseFilter source;
        DirectShow::iPin video, audio;
        EXPECT_TRUE(graph.AddSourceFilter(in("plain.vob").c_str(), &source, &video, &audio, choice));
        EXPECT_TRUE(video.IsValid());
        EXPECT_TRUE(audio.IsValid());
        // Both choices have to end at the same filter: 0 reaches it as its second attempt, 1
        // directly.
        EXPECT_TRUE(log.Has("Adding filter: MPEG-2 Splitter"));
    }
}
