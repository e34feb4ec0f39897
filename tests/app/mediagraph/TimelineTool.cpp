// mediagraph_timeline_tool OUT.rgb OUT.pcm W H FPS RATE [--cut FROM_MS TO_MS]
//                          FILE START_MS STOP_MS [FILE START_MS STOP_MS ...]
// Renders a clip list (one after the other, each kept in aspect with black
// borders) through the editing services into raw bottom-up RGB24 frames and
// 16-bit stereo PCM, the pins feeding test-kit sinks in the engine's graph.
// With --cut, the range is removed from both tracks before rendering; with
// --bench in front of the outputs' place, the pins feed null renderers
// (the graph without a clock) and the tool prints frames per second.
// Prints the frame and sample-frame counts and the first sample times.
//
// Options before the clips: --stretch MODE gives every video source that
// stretch mode (2 without it); --speed S gives every source a timeline
// range of its media length / S.
//
// mediagraph_timeline_tool --smart OUT.pkt W H FPS FOURCC [--seek MS]
//                          FILE START_MS STOP_MS [...]
// Delivers the clips through the smart render engine with a recompress
// format of that codec and size: the samples into OUT.pkt, and per sample
// a line "size sync preroll start" into OUT.pkt.txt. With --seek the pin
// is positioned there (timeline time) before the graph runs.
#include "CaptureSink.h"
#include "GraphWait.h"
#include "nAMTimeline.h"
#include "nMediaType.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Returns the exit code 1, so that a caller can report and leave in one statement or store the
// result and still clean up.
int Fail(const char* what)
{
    std::fprintf(stderr, "timeline tool: %s\n", what);
    return 1;
}

// Writes the samples back to back, with nothing between them. After the first short write, ok
// stops the further ones.
bool WriteAll(const char* path, const std::vector<kit::CapturedSample>& samples)
{
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    bool ok = true;
    for (const auto& s : samples)
        ok = ok && std::fwrite(s.data.data(), 1, s.data.size(), f) == s.data.size();
    // fclose comes first in the condition so that the file is closed even after a failed write.
    // Its own result counts too, because buffered data may reach the disk only here.
    return std::fclose(f) == 0 && ok;
}

// Renders the timeline as fast as it goes into null renderers.
int Bench(DES::iRenderEngine& engine, IGraphBuilder* graph)
{
    // Group 0 is video and group 1 audio, the order in which main adds them to the timeline.
    for (int g = 0; g < 2; g++) {
        IBaseFilter* sink = nullptr;
        if (FAILED(CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                    reinterpret_cast<void**>(&sink))))
            return Fail("no null renderer");
        graph->AddFilter(sink, g == 0 ? L"video null" : L"audio null");
        IEnumPins* pins = nullptr;
        IPin* input = nullptr;
        sink->EnumPins(&pins);
        pins->Next(1, &input, nullptr);
        pins->Release();
        // Connects the two pins directly, so the graph cannot slip a converter in between. The
        // sink must already be in the graph, which is why AddFilter comes first.
        const HRESULT hr = graph->ConnectDirect(engine.GetGroupOutputPin(g), input, nullptr);
        input->Release();
        // The graph holds its own reference since AddFilter.
        sink->Release();
        if (FAILED(hr))
            return Fail("a group pin does not connect");
    }
    IMediaFilter* filter = nullptr;
    graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&filter));
    filter->SetSyncSource(nullptr);  // as fast as it goes
    filter->Release();
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    long code = 0;
    // The graph must end with EC_COMPLETE; an end with another event code counts as a failure.
    const bool ok = SUCCEEDED(control->Run()) && kit::WaitForGraphEnd(graph, &code, 600000) == S_OK && code == EC_COMPLETE;
    // Taken before Stop, so the time to stop the graph is not measured.
    QueryPerformanceCounter(&t1);
    control->Stop();
    control->Release();
    if (!ok)
        return Fail("the graph did not complete");
    IMediaSeeking* seeking = nullptr;
    engine.GetGroupOutputPin(0)->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
    LONGLONG duration = 0;
    seeking->GetDuration(&duration);
    seeking->Release();
    const double seconds = static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(f.QuadPart);
    double fps = 0;
    IAMTimeline* timeline = nullptr;
    static_cast<IRenderEngine*>(engine)->GetTimelineObject(&timeline);
    IAMTimelineObj* group = nullptr;
    timeline->GetGroup(&group, 0);
    IAMTimelineGroup* g = nullptr;
    group->QueryInterface(IID_IAMTimelineGroup, reinterpret_cast<void**>(&g));
    g->GetOutputFPS(&fps);
    g->Release();
    group->Release();
    timeline->Release();
    // The null renderers report no count, so the frames are worked out from the duration in 100 ns
    // units: 100,000,000 (10 s) at 25 frames per second gives 250.
    const double frames = static_cast<double>(duration) * fps / 10000000.0;
    std::printf("render engine: %.0f frames in %.2f s: %.1f frames per second\n", frames, seconds, frames / seconds);
    return 0;
}

// The smart road: a video group with a recompress format, one clip.
int Smart(int argc, char** argv)
{
    // Seven fixed arguments, counting the program name, plus the three of one clip make ten.
    if (argc < 10)
        return Fail("usage: --smart OUT.pkt W H FPS FOURCC [--seek MS] FILE START_MS STOP_MS ...");
    // DirectShow times are in 100 ns units: 1500 ms becomes 15,000,000.
    const LONGLONG ms = 10000;
    int arg = 7;
    // -1 stands for no seek, because 0 is a position that can be asked for.
    LONGLONG seek = -1;
    if (std::strcmp(argv[arg], "--seek") == 0 && arg + 1 < argc) {
        seek = std::atoll(argv[arg + 1]) * ms;
        arg += 2;
    }
    const DWORD fourcc = MAKEFOURCC(argv[6][0], argv[6][1], argv[6][2], argv[6][3]);
    SIZE size = {std::atoi(argv[3]), std::atoi(argv[4])};
    DirectShow::nMediaType type;
    type.SetRGBVideo(24, size);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat);
    vih->bmiHeader.biCompression = fourcc;
    type.subtype = MEDIASUBTYPE_RGB24;
    type.subtype.Data1 = fourcc;
    type.SetFrameRate(std::atof(argv[5]));
    // Compressed frames differ in size and may depend on other frames, unlike the RGB type this
    // started from.
    type.bFixedSizeSamples = FALSE;
    type.bTemporalCompression = TRUE;

    DES::nAMTimeline timeline;
    if (!timeline.Create())
        return Fail("no timeline");
    DES::nAMTimelineGroup video(timeline.AddRecompressGroup(&type));
    DES::nAMTimelineTrack track(video.m_Comp.AddTrack(timeline.GetTimeline()));
    // Takes the arguments in threes. One or two left over at the end are ignored.
    for (; arg + 2 < argc; arg += 3) {
        DES::MediaTimes media(std::atoll(argv[arg + 1]) * ms, std::atoll(argv[arg + 2]) * ms), none;
        if (!track.AddSource(timeline.GetTimeline(), argv[arg], &media, &none, 0))
            return Fail("cannot add the source");
    }
    DES::iRenderEngine engine;
    if (FAILED(CoCreateInstance(CLSID_SmartRenderEngine, nullptr, CLSCTX_INPROC_SERVER, IID_IRenderEngine,
                                reinterpret_cast<void**>(engine.HeldAddress()))) ||
        !engine.SetTimelineObject(timeline.GetTimeline()))
        return Fail("no smart render engine");
    // The order matters: the engine needs its timeline before it can build the front end, and the
    // group's output pin is there to connect only after that.
    if (!engine.ConnectFrontEnd())
        return Fail("the front end refused the source");
    IGraphBuilder* graph = engine.GetFilterGraph();
    HRESULT hr = S_OK;
    kit::CaptureSinkConfig any;
    any.majortype = GUID_NULL;
    kit::CaptureSink* sink = kit::CaptureSink::Create(any, &hr);
    // The tool's own reference keeps the sink alive after RemoveFilter, until the matching
    // NonDelegatingRelease below.
    sink->NonDelegatingAddRef();
    graph->AddFilter(sink, L"sink");
    // From here on a failure is kept in rc instead of returned, so that the sink and the engine
    // are still cleaned up.
    int rc = 0;
    if (FAILED(graph->ConnectDirect(engine.GetGroupOutputPin(0), sink->Pin(), nullptr)))
        rc = Fail("the group pin does not connect");
    // Goes between connecting and running: the pin passes the seek on to a connected source, and
    // the first sample should already come from the new position. The stop position is left as it
    // was.
    if (rc == 0 && seek >= 0) {
        IMediaSeeking* seeking = nullptr;
        engine.GetGroupOutputPin(0)->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
        if (!seeking || FAILED(seeking->SetPositions(&seek, AM_SEEKING_AbsolutePositioning, nullptr,
                                                     AM_SEEKING_NoPositioning)))
            rc = Fail("the group pin does not seek");
        if (seeking)
            seeking->Release();
    }
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    long code = 0;
    // A graph that failed to connect or to seek is not run; the first failure has already been
    // reported.
    if (rc == 0 && (FAILED(control->Run()) || kit::WaitForGraphEnd(graph, &code, 120000) != S_OK || code != EC_COMPLETE))
        rc = Fail("the graph did not complete");
    control->Stop();
    control->Release();
    const auto samples = sink->Samples();
    const std::string index = std::string(argv[2]) + ".txt";
    FILE* f = std::fopen(index.c_str(), "w");
    // One line per sample, in the order they arrived: "1024 1 0 0" is 1024 bytes, a sync point, no
    // preroll, start 0.
    for (const auto& s : samples)
        std::fprintf(f, "%u %d %d %lld\n", static_cast<unsigned>(s.data.size()), s.sync ? 1 : 0, s.preroll ? 1 : 0,
                     static_cast<long long>(s.start));
    std::fclose(f);
    if (!WriteAll(argv[2], samples))
        rc = Fail("cannot write the samples");
    std::printf("samples %u\n", static_cast<unsigned>(samples.size()));
    // The sink leaves the graph before the engine is scrapped, since the graph belongs to the
    // engine and ScrapIt tears it down.
    graph->RemoveFilter(sink);
    sink->NonDelegatingRelease();
    static_cast<IRenderEngine*>(engine)->ScrapIt();
    return rc;
}

}  // namespace

int main(int argc, char** argv)
{
    // Handled first because the smart mode has its own argument layout, shifted by one place. Its
    // COM objects are locals of Smart and so are gone before CoUninitialize.
    if (argc > 1 && std::strcmp(argv[1], "--smart") == 0) {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        const int rc = Smart(argc, argv);
        CoUninitialize();
        return rc;
    }
    if (argc < 10)
        return Fail("usage: OUT.rgb OUT.pcm W H FPS RATE [--cut FROM TO] FILE START_MS STOP_MS ...");
    // --bench takes the place of OUT.rgb. The second output name must still be there to keep W at
    // index 3, but is not used in that mode.
    const bool bench = std::strcmp(argv[1], "--bench") == 0;
    const LONGLONG ms = 10000;
    SIZE size = {std::atoi(argv[3]), std::atoi(argv[4])};
    const double fps = std::atof(argv[5]);
    const int rate = std::atoi(argv[6]);
    int arg = 7;
    bool cut = false;
    DES::MediaTimes cutRange;
    int stretch = 2;
    double speed = 1.0;
    // Options may come in any order, and a repeated one overrides the earlier. The first argument
    // that is not an option starts the clips.
    for (;;) {
        if (std::strcmp(argv[arg], "--cut") == 0 && arg + 2 < argc) {
            cut = true;
            cutRange = DES::MediaTimes(std::atoll(argv[arg + 1]) * ms, std::atoll(argv[arg + 2]) * ms);
            arg += 3;
        } else if (std::strcmp(argv[arg], "--stretch") == 0 && arg + 1 < argc) {
            stretch = std::atoi(argv[arg + 1]);
            arg += 2;
        } else if (std::strcmp(argv[arg], "--speed") == 0 && arg + 1 < argc) {
            speed = std::atof(argv[arg + 1]);
            arg += 2;
        } else
            break;
    }
    // The speed divides the media length below, so zero or a negative factor would give no usable
    // range.
    if (speed <= 0)
        return Fail("--speed needs a factor above 0");
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    int rc = 0;
    {
        // The inner block makes the timeline, groups, tracks and engine release their COM objects
        // before CoUninitialize runs.
        DES::nAMTimeline timeline;
        if (!timeline.Create())
            return Fail("no timeline");
        // The video group is added first and so gets index 0, the audio group index 1. The sinks
        // and Bench rely on these numbers.
        DES::nAMTimelineGroup video(timeline.AddVideoGroup(24, size, fps));
        DES::nAMTimelineGroup audio(timeline.AddGroup(rate));
        DES::nAMTimelineTrack vt(video.m_Comp.AddTrack(timeline.GetTimeline()));
        DES::nAMTimelineTrack at(audio.m_Comp.AddTrack(timeline.GetTimeline()));
        LONGLONG placeAt = 0;
        for (; arg + 2 < argc; arg += 3) {
            DES::MediaTimes media(std::atoll(argv[arg + 1]) * ms, std::atoll(argv[arg + 2]) * ms), place;
            if (speed != 1.0) {
                // Rounds to the nearest unit: 10 s at speed 1.5 is 100,000,000 / 1.5 =
                // 66,666,666.67, stored as 66,666,667. The next clip starts exactly there, so the
                // ranges neither overlap nor leave a gap. At speed 1 place keeps its default
                // value.
                const LONGLONG len = static_cast<LONGLONG>(media.GetLength() / speed + 0.5);
                place = DES::MediaTimes(placeAt, placeAt + len);
                placeAt += len;
            }
            // Both tracks get the same media and timeline ranges, which keeps sound and picture
            // together. The stretch option reaches the video source alone; the audio source gets a
            // fixed 2.
            if (!vt.AddSource(timeline.GetTimeline(), argv[arg], &media, &place, stretch) ||
                !at.AddSource(timeline.GetTimeline(), argv[arg], &media, &place, 2))
                return Fail("cannot add a source");
        }
        // Runs after the last source is added, so the cut covers the whole list, and before the
        // engine reads the timeline.
        if (cut)
            timeline.ProcessTracks(&cutRange);

        DES::nRenderEngine engine;
        if (!engine.Create() || !engine.SetTimelineObject(timeline.GetTimeline()))
            return Fail("no render engine");
        if (!engine.ConnectFrontEnd())
            return Fail("the front end does not connect");
        IGraphBuilder* graph = engine.GetFilterGraph();
        if (bench)
            return Bench(engine, graph);
        HRESULT hr = S_OK;
        kit::CaptureSinkConfig any;
        any.majortype = GUID_NULL;
        kit::CaptureSink* sinks[2] = {kit::CaptureSink::Create(any, &hr), kit::CaptureSink::Create(any, &hr)};
        for (int g = 0; g < 2; g++) {
            // A reference of the tool's own, so that the samples can still be read whatever the
            // graph does with the filter.
            sinks[g]->NonDelegatingAddRef();
            graph->AddFilter(sinks[g], g == 0 ? L"Video sink" : L"Audio sink");
            if (FAILED(graph->ConnectDirect(engine.GetGroupOutputPin(g), sinks[g]->Pin(), nullptr)))
                return Fail("a group pin does not connect");
        }
        IMediaControl* control = nullptr;
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        long code = 0;
        // A failed run sets the exit code but does not return: what was captured up to then is
        // still counted and written.
        if (FAILED(control->Run()) || kit::WaitForGraphEnd(graph, &code, 300000) != S_OK || code != EC_COMPLETE)
            rc = Fail("the graph did not complete");
        control->Stop();
        control->Release();
        // Read after Stop, when the graph delivers no more samples.
        const auto frames = sinks[0]->Samples();
        const auto pcm = sinks[1]->Samples();
        size_t bytes = 0;
        for (const auto& s : pcm)
            bytes += s.data.size();
        // A sample-frame is two channels of two bytes, so 176,400 bytes are 44,100 sample-frames.
        std::printf("frames %u sample-frames %u\n", static_cast<unsigned>(frames.size()),
                    static_cast<unsigned>(bytes / 4));
        // At most three start times are printed; with fewer frames the loop ends sooner.
        for (size_t i = 0; i < frames.size() && i < 3; i++)
            std::printf("frame %u at %lld\n", static_cast<unsigned>(i), static_cast<long long>(frames[i].start));
        if (!WriteAll(argv[1], frames) || !WriteAll(argv[2], pcm))
            rc = Fail("cannot write the outputs");
        // Sinks are taken out and released while the engine still holds the graph; after
        // engine.Release the graph pointer must not be used.
        for (kit::CaptureSink* s : sinks) {
            graph->RemoveFilter(s);
            s->NonDelegatingRelease();
        }
        engine.Release();
    }
    CoUninitialize();
    return rc;
}
