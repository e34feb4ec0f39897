// The render engine of the editing services module on ffmpeg-made clips:
// the render road (group pins into kit sinks in a graph of ours), the play
// road (renderers picked by the engine) and a source that cannot be opened.
#include <gtest/gtest.h>

#include "CaptureSink.h"
#include "GraphWait.h"
#include "MediaGraphTestSupport.h"
#include "TestFiles.h"
#include "nAMTimeline.h"
#include "nFilterGraph.h"

#include <string>
#include <vector>

namespace {

// One second in the 100 ns units of DirectShow reference time.
const LONGLONG kSecond = 10000000;

std::string Clip(const char* name)
{
    return mvxtest::fixturePath("mediagraph/timeline", name);
}

// A video and an audio group of one track each, holding the clips.
struct TwoGroups {
    // Declared first and so destroyed last, after the tracks that were taken from it.
    DES::nAMTimeline timeline;
    DES::nAMTimelineTrack video, audio;

    // The checks in here are EXPECT ones because the ASSERT macros return from the function, which
    // a constructor does not allow.
    explicit TwoGroups(const std::vector<std::string>& files, LONGLONG each = kSecond, bool withAudio = true)
    {
        EXPECT_TRUE(timeline.Create());
        SIZE size = {176, 144};
        DES::nAMTimelineGroup vg(timeline.AddVideoGroup(24, size, 25.0));
        video.Attach(vg.m_Comp.AddTrack(timeline.GetTimeline()));
        if (withAudio) {
            DES::nAMTimelineGroup ag(timeline.AddGroup(44100));
            audio.Attach(ag.m_Comp.AddTrack(timeline.GetTimeline()));
        }
        for (const std::string& f : files) {
            // Each clip is used from its second 1 onwards, for the length in each. The place on
            // the timeline is left unset, and the clips then follow one another: two of one second
            // make the 2 seconds checked in the first test.
            DES::MediaTimes media(kSecond, kSecond + each), none;
            EXPECT_NE(video.AddSource(timeline.GetTimeline(), f.c_str(), &media, &none, 2), nullptr);
            if (withAudio)
                EXPECT_NE(audio.AddSource(timeline.GetTimeline(), f.c_str(), &media, &none, 0), nullptr);
        }
    }
};

// Next hands out each filter with a reference, which is given back at once, so counting leaves the
// graph as it was.
int FilterCount(IGraphBuilder* graph)
{
    IEnumFilters* e = nullptr;
    graph->EnumFilters(&e);
    int n = 0;
    IBaseFilter* f = nullptr;
    while (e->Next(1, &f, nullptr) == S_OK) {
        f->Release();
        n++;
    }
    e->Release();
    return n;
}

TEST(RenderEngine, PinsFeedSinksInTheGivenGraphToTheEnd)
{
    ComScope com(COINIT_MULTITHREADED);
    TwoGroups t({Clip("a.avi"), Clip("b.mpg")});
    DirectShow::nFilterGraph graph;
    ASSERT_TRUE(graph.Create());
    DES::nRenderEngine engine;
    ASSERT_TRUE(engine.Create());
    // The graph has to be handed over before the front end is connected, so that the engine builds
    // into it and not into one of its own.
    ASSERT_EQ(static_cast<IRenderEngine*>(engine)->SetFilterGraph(graph.GetGraphBuilder()), S_OK);
    ASSERT_TRUE(engine.SetTimelineObject(t.timeline.GetTimeline()));
    ASSERT_TRUE(engine.ConnectFrontEnd());
    EXPECT_EQ(engine.GetFilterGraph(), graph.GetGraphBuilder());
    // One filter for each group; the sinks have not been added yet.
    EXPECT_EQ(FilterCount(graph.GetGraphBuilder()), 2);

    kit::CaptureSinkConfig any;
    // GUID_NULL leaves the major type open, so one configuration serves both the video and the
    // audio sink.
    any.majortype = GUID_NULL;
    HRESULT hr = S_OK;
    kit::CaptureSink* sinks[2] = {kit::CaptureSink::Create(any, &hr), kit::CaptureSink::Create(any, &hr)};
    for (int g = 0; g < 2; g++) {
        // The test's own reference keeps the sink alive whatever the graph does, and is given back
        // by NonDelegatingRelease at the end.
        sinks[g]->NonDelegatingAddRef();
        ASSERT_EQ(graph.GetGraphBuilder()->AddFilter(sinks[g], g == 0 ? L"video sink" : L"audio sink"), S_OK);
        IPin* pin = engine.GetGroupOutputPin(g);
        ASSERT_NE(pin, nullptr);
        ASSERT_TRUE(SUCCEEDED(graph.GetGraphBuilder()->ConnectDirect(pin, sinks[g]->Pin(), nullptr)));
    }
    // Groups count from 0 and there are two, so index 2 is the first without a pin.
    EXPECT_EQ(engine.GetGroupOutputPin(2), nullptr);
    IMediaControl* control = nullptr;
    graph.GetGraphBuilder()->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    long code = 0;
    ASSERT_EQ(kit::WaitForGraphEnd(graph.GetGraphBuilder(), &code, 60000), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    // Position and duration are asked through the group pins, so each group is shown to have
    // reached the end by itself.
    for (int g = 0; g < 2; g++) {
        IMediaSeeking* seeking = nullptr;
        ASSERT_EQ(engine.GetGroupOutputPin(g)->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)),
                  S_OK);
        LONGLONG position = 0, duration = 0;
        seeking->GetCurrentPosition(&position);
        seeking->GetDuration(&duration);
        EXPECT_EQ(duration, 2 * kSecond);
        EXPECT_EQ(position, duration) << "group " << g;
        seeking->Release();
    }
    control->Stop();
    control->Release();
    // 2 seconds at 25 frames a second.
    EXPECT_EQ(sinks[0]->Samples().size(), 50u);
    size_t bytes = 0;
    for (const auto& s : sinks[1]->Samples())
        bytes += s.data.size();
    // 2 seconds at 44100 Hz are 88200 sample frames of 4 bytes, 352800 bytes in all. The total is
    // compared because the split into buffers does not matter.
    EXPECT_EQ(bytes, 88200u * 4);

    // Scrapping takes the engine's filters out of a graph that the caller owns and goes on using,
    // and the group pins go with them.
    EXPECT_EQ(static_cast<IRenderEngine*>(engine)->ScrapIt(), S_OK);
    EXPECT_EQ(FilterCount(graph.GetGraphBuilder()), 2);  // only the sinks are left
    EXPECT_EQ(engine.GetGroupOutputPin(0), nullptr);
    for (kit::CaptureSink* s : sinks) {
        graph.GetGraphBuilder()->RemoveFilter(s);
        s->NonDelegatingRelease();
    }
}

TEST(RenderEngine, RenderedPinsPlayToTheEnd)
{
    ComScope com(COINIT_MULTITHREADED);
    // Video only: Wine makes no audio renderer without a sound device.
    TwoGroups t({Clip("a.avi")}, kSecond / 2, false);
    // This engine is given no graph, so it has to provide one itself, which GetFilterGraph then
    // returns.
    DES::nRenderEngine engine;
    ASSERT_TRUE(engine.Create());
    ASSERT_TRUE(engine.SetTimelineObject(t.timeline.GetTimeline()));
    ASSERT_TRUE(engine.ConnectFrontEnd());
    const HRESULT rendered = static_cast<IRenderEngine*>(engine)->RenderOutputPins();
    ASSERT_EQ(rendered, S_OK) << std::hex << rendered;
    IGraphBuilder* graph = engine.GetFilterGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_GE(FilterCount(graph), 2);  // the group source and a renderer
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    long code = 0;
    EXPECT_EQ(kit::WaitForGraphEnd(graph, &code, 60000), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    // The graph is stopped and the control interface given back before the engine lets go of its
    // graph.
    control->Stop();
    control->Release();
    EXPECT_TRUE(engine.Release());
}

TEST(RenderEngine, AMissingSourceFailsAndLeavesTheGraphEmpty)
{
    ComScope com(COINIT_MULTITHREADED);
    // The first clip is good, so the failure comes only from the second, and whatever was built
    // for the first has to go as well.
    TwoGroups t({Clip("a.avi"), Clip("missing.avi")});
    DES::nRenderEngine engine;
    ASSERT_TRUE(engine.Create());
    ASSERT_TRUE(engine.SetTimelineObject(t.timeline.GetTimeline()));
    EXPECT_FALSE(engine.ConnectFrontEnd());
    IGraphBuilder* graph = engine.GetFilterGraph();
    // The graph itself exists even after the failure; it just holds no filters.
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(FilterCount(graph), 0);
    EXPECT_EQ(engine.GetGroupOutputPin(0), nullptr);
}

}  // namespace
