// mediagraph_timeline_tool OUT.rgb OUT.pcm W H FPS RATE [--cut FROM_MS TO_MS]
//                          FILE START_MS STOP_MS [FILE START_MS STOP_MS ...]
// Renders a clip list (one after the other, each kept in aspect with black
// borders) through the editing services into raw bottom-up RGB24 frames and
// 16-bit stereo PCM, the pins feeding test-kit sinks in the engine's graph.
// With --cut, the range is removed from both tracks before rendering.
// Prints the frame and sample-frame counts and the first sample times.
#include "CaptureSink.h"
#include "GraphWait.h"
#include "nAMTimeline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Fail(const char* what)
{
    std::fprintf(stderr, "timeline tool: %s\n", what);
    return 1;
}

bool WriteAll(const char* path, const std::vector<kit::CapturedSample>& samples)
{
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    bool ok = true;
    for (const auto& s : samples)
        ok = ok && std::fwrite(s.data.data(), 1, s.data.size(), f) == s.data.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 10)
        return Fail("usage: OUT.rgb OUT.pcm W H FPS RATE [--cut FROM TO] FILE START_MS STOP_MS ...");
    const LONGLONG ms = 10000;
    SIZE size = {std::atoi(argv[3]), std::atoi(argv[4])};
    const double fps = std::atof(argv[5]);
    const int rate = std::atoi(argv[6]);
    int arg = 7;
    bool cut = false;
    DES::MediaTimes cutRange;
    if (std::strcmp(argv[arg], "--cut") == 0 && arg + 2 < argc) {
        cut = true;
        cutRange = DES::MediaTimes(std::atoll(argv[arg + 1]) * ms, std::atoll(argv[arg + 2]) * ms);
        arg += 3;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    int rc = 0;
    {
        DES::nAMTimeline timeline;
        if (!timeline.Create())
            return Fail("no timeline");
        DES::nAMTimelineGroup video(timeline.AddVideoGroup(24, size, fps));
        DES::nAMTimelineGroup audio(timeline.AddGroup(rate));
        DES::nAMTimelineTrack vt(video.m_Comp.AddTrack(timeline.GetTimeline()));
        DES::nAMTimelineTrack at(audio.m_Comp.AddTrack(timeline.GetTimeline()));
        for (; arg + 2 < argc; arg += 3) {
            DES::MediaTimes media(std::atoll(argv[arg + 1]) * ms, std::atoll(argv[arg + 2]) * ms), none;
            if (!vt.AddSource(timeline.GetTimeline(), argv[arg], &media, &none, 2) ||
                !at.AddSource(timeline.GetTimeline(), argv[arg], &media, &none, 2))
                return Fail("cannot add a source");
        }
        if (cut)
            timeline.ProcessTracks(&cutRange);

        DES::nRenderEngine engine;
        if (!engine.Create() || !engine.SetTimelineObject(timeline.GetTimeline()))
            return Fail("no render engine");
        if (!engine.ConnectFrontEnd())
            return Fail("the front end does not connect");
        IGraphBuilder* graph = engine.GetFilterGraph();
        HRESULT hr = S_OK;
        kit::CaptureSinkConfig any;
        any.majortype = GUID_NULL;
        kit::CaptureSink* sinks[2] = {kit::CaptureSink::Create(any, &hr), kit::CaptureSink::Create(any, &hr)};
        for (int g = 0; g < 2; g++) {
            sinks[g]->NonDelegatingAddRef();
            graph->AddFilter(sinks[g], g == 0 ? L"Video sink" : L"Audio sink");
            if (FAILED(graph->ConnectDirect(engine.GetGroupOutputPin(g), sinks[g]->Pin(), nullptr)))
                return Fail("a group pin does not connect");
        }
        IMediaControl* control = nullptr;
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        long code = 0;
        if (FAILED(control->Run()) || kit::WaitForGraphEnd(graph, &code, 300000) != S_OK || code != EC_COMPLETE)
            rc = Fail("the graph did not complete");
        control->Stop();
        control->Release();
        const auto frames = sinks[0]->Samples();
        const auto pcm = sinks[1]->Samples();
        size_t bytes = 0;
        for (const auto& s : pcm)
            bytes += s.data.size();
        std::printf("frames %u sample-frames %u\n", static_cast<unsigned>(frames.size()),
                    static_cast<unsigned>(bytes / 4));
        for (size_t i = 0; i < frames.size() && i < 3; i++)
            std::printf("frame %u at %lld\n", static_cast<unsigned>(i), static_cast<long long>(frames[i].start));
        if (!WriteAll(argv[1], frames) || !WriteAll(argv[2], pcm))
            rc = Fail("cannot write the outputs");
        for (kit::CaptureSink* s : sinks) {
            graph->RemoveFilter(s);
            s->NonDelegatingRelease();
        }
        engine.Release();
    }
    CoUninitialize();
    return rc;
}
