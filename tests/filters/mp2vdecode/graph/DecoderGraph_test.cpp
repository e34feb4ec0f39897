// The decoder filter end to end in Wine's graph: frame dropping under
// quality messages, continuous times of drop mode 1, the reconnection that
// follows a larger picture, colour changes that leave the reference
// pictures alone, Wine's sample grabber and null renderer, and automatic
// graph building.
#include <gtest/gtest.h>

#include <GraphWait.h>

#include <DShowBase.h>
#include <qedit.h>
#include <uuids.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include <RegistryTestKey.h>
#include <qedit_supplement.h>

#include <DemuxInterfaces.h>

#include "ConfigFunctions.h"
#include "DecoderGraph.h"

namespace {

// Plays short MPEG-2 streams through the decoder and judges it by what reaches the end of the
// graph: picture counts, times, buffer sizes and raw bytes. Decode and SizeChangeRun do a whole
// run in their constructors, so a test only inspects finished results, often against an unmodified
// decode of the same stream. The last two tests build their graphs by hand, to put other filters
// behind the decoder or to let the graph find the decoder itself. Each test declares a ComScope
// first, so that COM is closed only after the objects declared below it are gone.
struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

// Builds a path on drive Z:, which Wine maps to the Unix root by default: with the variable set to
// /x, "pal.mpg" becomes Z:\x\mp2vdecode_graph\pal.mpg. An unset variable counts as an empty
// string.
std::string StreamPath(const std::string& name)
{
    const char* dir = getenv("MVX_FIXTURE_DIR");
    std::string path = std::string("Z:") + (dir ? dir : "") + "/mp2vdecode_graph/" + name;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::wstring WideStreamPath(const std::string& name)
{
    const std::string path = StreamPath(name);
    // Widens byte by byte, which is right for ASCII paths only.
    return std::wstring(path.begin(), path.end());
}

struct Frame {
    REFERENCE_TIME start, stop;
    std::vector<BYTE> bytes;
};

// Decodes a stream into YV12 frames in arrival order.
struct Decode {
    // Declared before graph, so destroyed after it: the sink's callback writes here for as long as
    // the graph lives.
    std::vector<Frame> frames;
    DecoderGraph graph;
    // The result of Open, or that of Run once Open has succeeded.
    HRESULT hr = E_FAIL;
    // Both stay -1 when the decoder doesn't offer IDecoderTiming, which no real count can be
    // mistaken for.
    int64_t dropped = -1, total = -1;

    explicit Decode(const std::string& stream, DecoderGraphOptions options = DecoderGraphOptions(),
                    const std::function<void(IBaseFilter*, size_t)>& onFrame = nullptr,
                    const std::function<void(IBaseFilter*)>& configure = nullptr)
    {
        // Captures this, so the object must stay where it was built; DecoderGraph's deleted copy
        // constructor sees to that. onFrame is captured by value and so doesn't depend on the
        // constructor's parameter.
        options.sink.onSample = [&, onFrame](const BYTE* d, long n, REFERENCE_TIME a, REFERENCE_TIME b, bool) {
            // The bytes are copied for comparison after the run. The push comes before onFrame, so
            // the count passed on starts at 1: a count of 3 means that frames[2] has just been
            // stored.
            frames.push_back({a, b, std::vector<BYTE>(d, d + n)});
            if (onFrame)
                onFrame(graph.Decoder(), frames.size());
        };
        hr = graph.Open(StreamPath(stream), options, configure);
        if (SUCCEEDED(hr))
            hr = graph.Run();
        IDecoderTiming* timing = nullptr;
        // Asked after the run, whether it succeeded or not; the graph is still held, so the
        // decoder keeps its counters.
        if (graph.Decoder() &&
            SUCCEEDED(graph.Decoder()->QueryInterface(IID_IDecoderTiming, reinterpret_cast<void**>(&timing)))) {
            timing->GetFrameCounts(&dropped, &total);
            timing->Release();
        }
    }
};

}  // namespace

TEST(DecoderGraph, QualityMessagesDropBPicturesOnly)
{
    ComScope com;
    const Decode plain("pal.mpg");
    ASSERT_EQ(plain.hr, S_OK);
    ASSERT_EQ(plain.frames.size(), 50u);
    // Keyed by start time because dropped pictures shift the indices. The pointers stay valid
    // since plain is const and outlives the map.
    std::map<REFERENCE_TIME, const Frame*> byTime;
    for (const Frame& f : plain.frames)
        byTime[f.start] = &f;

    // A renderer 20 ms late after every picture: a credit of one each time.
    DecoderGraphOptions late;
    late.sink.lateEvery = 1;
    // In units of 100 ns: 200000 is 20 ms, half of a 40 ms picture.
    late.sink.lateness = 200000;
    const Decode dropping("pal.mpg", late);
    ASSERT_EQ(dropping.hr, S_OK);
    EXPECT_GT(dropping.dropped, 0);
    EXPECT_EQ(dropping.total, 50);
    // A picture is either delivered or counted as dropped, so the two add up to the whole stream.
    EXPECT_EQ((int64_t)dropping.frames.size() + dropping.dropped, 50);
    // What is delivered is what a full decode shows at that time: no
    // reference picture was left out.
    for (const Frame& f : dropping.frames) {
        // Must stop the test on a missing time: operator[] below would insert a null pointer and
        // then read through it.
        ASSERT_TRUE(byTime.count(f.start)) << f.start;
        EXPECT_TRUE(byTime[f.start]->bytes == f.bytes) << f.start;
    }
}

TEST(DecoderGraph, DropModeOneGivesContinuousTimes)
{
    ComScope com;
    RegistryTestKey key;
    key.SetDword(HKEY_CURRENT_USER, "PlaviqueDropMode", 1);
    DecoderGraphOptions options;
    options.sink.lateEvery = 2;
    options.sink.lateness = 200000;
    // The filter linked in reads from this module's key: once created, the
    // test's.
    const Decode d("pal.mpg", options, nullptr, [&](IBaseFilter*) { vexaPeg_SetAppKey(key.Path()); });
    // Back to the default key before the first ASSERT, which returns from the test on failure and
    // would leave later tests reading this one's key.
    vexaPeg_SetAppKey(config::DefaultConfigKey);
    ASSERT_EQ(d.hr, S_OK);
    ASSERT_FALSE(d.frames.empty());
    EXPECT_GT(d.dropped, 0);
    EXPECT_EQ(d.frames.front().start, 0);
    // Sums the durations. A delivered picture has to cover the time of the dropped ones beside it,
    // so with one drop it may last 800000 instead of 400000. With 45 delivered and 5 dropped the
    // sum would be 50 * 400000, or 2 s.
    REFERENCE_TIME covered = 0;
    for (size_t i = 0; i < d.frames.size(); ++i) {
        // The first picture has no predecessor; its start is checked against 0 above.
        if (i) {
            EXPECT_EQ(d.frames[i].start, d.frames[i - 1].stop) << i;
        }
        EXPECT_EQ((d.frames[i].stop - d.frames[i].start) % 400000, 0) << i;
        covered += d.frames[i].stop - d.frames[i].start;
    }
    EXPECT_EQ(covered, 400000 * (int64_t)(d.frames.size() + d.dropped));
}

TEST(DecoderGraph, ForcedDropsTakeEveryThirdPicture)
{
    // The countdown is the process's: this test is the first to decide.
    ComScope com;
    // The configure callback runs inside Open, so the key has to be filled before Decode is
    // constructed.
    RegistryTestKey key;
    key.SetDword(HKEY_CURRENT_USER, "PlaviqueForceDrop", 3);
    const Decode d("pal.mpg", DecoderGraphOptions(), nullptr, [&](IBaseFilter*) { vexaPeg_SetAppKey(key.Path()); });
    vexaPeg_SetAppKey(config::DefaultConfigKey);
    ASSERT_EQ(d.hr, S_OK);
    EXPECT_EQ(d.total, 50);
    EXPECT_EQ(d.dropped, 16);  // pictures 3, 6, ..., 48 in decoding order
    // 50 / 3 gives 16 drops, which leaves 34.
    EXPECT_EQ(d.frames.size(), 34u);
}

TEST(DecoderGraph, ColourChangesLeaveTheReferencePicturesAlone)
{
    ComScope com;
    const Decode plain("pal.mpg");
    ASSERT_EQ(plain.hr, S_OK);
    // Called from the sink's callback, so the settings change while the stream is being decoded.
    auto settings = [](IBaseFilter* f, double brightness, double hue) {
        IMpeg2DecoderSettings* s = nullptr;
        f->QueryInterface(IID_IMpeg2DecoderSettings, reinterpret_cast<void**>(&s));
        s->SetBrightness(brightness);
        s->SetHue(hue);
        s->Release();
    };
    // The change comes once index 2 has arrived and is undone once index 11 has. Indices 3 and 12,
    // the first after each switch, are left out of the comparisons below.
    const Decode adjusted("pal.mpg", DecoderGraphOptions(), [&](IBaseFilter* f, size_t n) {
        if (n == 3)
            settings(f, 40, 20);
        if (n == 12)
            settings(f, 0, 0);
    });
    ASSERT_EQ(adjusted.hr, S_OK);
    ASSERT_EQ(adjusted.frames.size(), plain.frames.size());
    for (size_t i = 4; i < 12; ++i) {
        EXPECT_FALSE(adjusted.frames[i].bytes == plain.frames[i].bytes) << i;
    }
    // Later pictures are predicted from earlier ones. Had the adjustment been written into a
    // reference picture, it would carry over and these would differ from the plain decode, even
    // with the settings back at 0.
    for (size_t i = 13; i < plain.frames.size(); ++i) {
        EXPECT_TRUE(adjusted.frames[i].bytes == plain.frames[i].bytes) << i;
    }
}

namespace {

// 720 x 480 pictures, then 720 x 576 ones, to a sink that takes the larger
// type or refuses it.
struct SizeChangeRun {
    std::vector<long> lengths;
    DecoderGraph* graph = nullptr;
    int reconnections = 0;
    HRESULT hr = E_FAIL;
    bool sizeEvent = false;

    explicit SizeChangeRun(bool accept)
    {
        // Local to the constructor: whatever the tests need is copied into members before the
        // graph goes away.
        DecoderGraph g;
        DecoderGraphOptions options;
        options.sink.acceptReconnection = accept;
        options.sink.onSample = [&](const BYTE*, long n, REFERENCE_TIME, REFERENCE_TIME, bool) {
            lengths.push_back(n);
        };
        hr = g.Open(StreamPath("grow.mpg"), options);
        if (SUCCEEDED(hr))
            hr = g.Run();
        reconnections = g.Sink()->Reconnections();
        // The event packs the width into the low word and the height into the high one. The shift
        // binds tighter than the OR, so the value is 720 + 576 * 65536 = 37749456.
        for (const auto& e : g.events)
            sizeEvent |= e.first == EC_VIDEO_SIZE_CHANGED && e.second == (720 | 576 << 16);
    }
};

}  // namespace

TEST(DecoderGraph, ALargerPictureReconnectsTheOutput)
{
    ComScope com;
    const SizeChangeRun run(true);
    ASSERT_EQ(run.hr, S_OK);
    EXPECT_EQ(run.reconnections, 1);
    EXPECT_TRUE(run.sizeEvent);
    ASSERT_EQ(run.lengths.size(), 20u);
    // YV12 takes 12 bits a pixel: 518400 bytes for each of the first ten pictures, 622080 for each
    // of the last ten.
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(run.lengths[i], i < 10 ? 720 * 480 * 3 / 2 : 720 * 576 * 3 / 2) << i;
}

TEST(DecoderGraph, ASinkRefusingTheLargerPictureGetsNoneOfIt)
{
    ComScope com;
    const SizeChangeRun run(false);
    ASSERT_EQ(run.hr, S_OK);  // the stream still ends
    EXPECT_EQ(run.reconnections, 0);
    // 576 rows never go into buffers of 480.
    ASSERT_EQ(run.lengths.size(), 10u);
    // All ten are of the small size, so the run ended without a larger picture being delivered.
    for (long n : run.lengths)
        EXPECT_EQ(n, 720 * 480 * 3 / 2);
}

namespace {

// Lives on the test's stack, so the reference counts are constants and never delete it; the test
// must detach it from the grabber before it goes out of scope. The members are atomic because
// samples arrive on a streaming thread while the test's own thread reads them.
class CountingCallback : public ISampleGrabberCB {
public:
    std::atomic<int> samples{0};
    std::atomic<long> lastLength{0};
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
            *ppv = static_cast<ISampleGrabberCB*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SampleCB(double, IMediaSample* s) override
    {
        ++samples;
        lastLength = s->GetActualDataLength();
        return S_OK;
    }
    // Present only because the interface demands it: the test asks for SampleCB.
    STDMETHODIMP BufferCB(double, BYTE*, long) override { return S_OK; }
};

}  // namespace

TEST(DecoderGraph, ThroughWinesSampleGrabberAndNullRenderer)
{
    ComScope com;
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    IBaseFilter *source = nullptr, *splitter = nullptr, *decoder = nullptr, *grabber = nullptr, *null = nullptr;
    ASSERT_EQ(graph->AddSourceFilter(WideStreamPath("pal.mpg").c_str(), L"Source", &source), S_OK);
    // Holds the addresses of the local pointers, so one loop creates every filter and stores it in
    // its own variable.
    for (auto& p : std::vector<std::pair<const CLSID*, IBaseFilter**>>{{&CLSID_MpegSplitter, &splitter},
                                                                       {&CLSID_MPEG2Decoder, &decoder},
                                                                       {&CLSID_SampleGrabber, &grabber},
                                                                       {&CLSID_NullRenderer, &null}}) {
        ASSERT_EQ(CoCreateInstance(*p.first, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(p.second)),
                  S_OK);
        graph->AddFilter(*p.second, nullptr);
    }
    ISampleGrabber* sg = nullptr;
    ASSERT_EQ(grabber->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&sg)), S_OK);
    AM_MEDIA_TYPE want = {};
    want.majortype = MEDIATYPE_Video;
    want.subtype = MEDIASUBTYPE_RGB24;
    // Set before connecting, so that the grabber accepts only RGB24 and the decoder has to convert
    // its output.
    sg->SetMediaType(&want);
    CountingCallback callback;
    // 0 selects SampleCB, 1 would select BufferCB.
    sg->SetCallback(&callback, 0);
    // FindFilterPin returns a reference, so both pins are released whatever the outcome.
    // ConnectDirect puts no other filter in between, so a pair that can't agree on a type fails
    // here.
    auto connect = [&](IBaseFilter* a, const wchar_t* an, IBaseFilter* b, const wchar_t* bn) {
        IPin* o = FindFilterPin(a, PINDIR_OUTPUT, an);
        IPin* i = FindFilterPin(b, PINDIR_INPUT, bn);
        const HRESULT hr = o && i ? graph->ConnectDirect(o, i, nullptr) : VFW_E_NOT_FOUND;
        if (o)
            o->Release();
        if (i)
            i->Release();
        return hr;
    };
    // Connected from the source downwards, so each filter knows its input type before its output
    // is negotiated.
    ASSERT_EQ(connect(source, nullptr, splitter, nullptr), S_OK);
    ASSERT_EQ(connect(splitter, L"Video", decoder, L"Video"), S_OK);
    ASSERT_EQ(connect(decoder, L"Output", grabber, nullptr), S_OK);
    ASSERT_EQ(connect(grabber, nullptr, null, nullptr), S_OK);
    IMediaFilter* mf = nullptr;
    graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&mf));
    // Without a clock nothing waits for presentation times, and the run is as fast as the
    // decoding.
    mf->SetSyncSource(nullptr);
    mf->Release();
    IMediaControl* control = nullptr;
    IMediaEvent* event = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&event));
    ASSERT_EQ(SUCCEEDED(control->Run()), true);
    long code = 0;
    EXPECT_EQ(kit::WaitForGraphEnd(graph, &code, 30000), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    control->Stop();
    EXPECT_EQ(callback.samples, 50);
    // 1244160 bytes. A row of 2160 bytes is already a multiple of 4, so RGB24 needs no padding
    // here.
    EXPECT_EQ(callback.lastLength, 720 * 576 * 3);
    // Detached while the callback object still exists.
    sg->SetCallback(nullptr, 0);
    sg->Release();
    event->Release();
    control->Release();
    for (IBaseFilter* f : {source, splitter, decoder, grabber, null}) {
        graph->RemoveFilter(f);
        f->Release();
    }
    graph->Release();
}

TEST(DecoderGraph, RenderPicksTheDecoderAndARenderer)
{
    ComScope com;
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    IBaseFilter *source = nullptr, *splitter = nullptr;
    ASSERT_EQ(graph->AddSourceFilter(WideStreamPath("pal.mpg").c_str(), L"Source", &source), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_MpegSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&splitter)),
              S_OK);
    // Only the splitter and, below, a renderer are added by hand. The decoder is left out on
    // purpose: RenderEx has to find it through its registration.
    graph->AddFilter(splitter, L"Splitter");
    IPin* o = FindFilterPin(source, PINDIR_OUTPUT);
    IPin* i = FindFilterPin(splitter, PINDIR_INPUT);
    ASSERT_EQ(graph->ConnectDirect(o, i, nullptr), S_OK);
    o->Release();
    i->Release();
    // Wine's VMR-9 needs a Direct3D device the test prefix lacks: the graph
    // renders to the GDI video renderer, which the test puts there first.
    IBaseFilter* renderer = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&renderer)),
              S_OK);
    graph->AddFilter(renderer, L"Video Renderer");
    IFilterGraph2* graph2 = nullptr;
    ASSERT_EQ(graph->QueryInterface(IID_IFilterGraph2, reinterpret_cast<void**>(&graph2)), S_OK);
    IPin* video = FindFilterPin(splitter, PINDIR_OUTPUT, L"Video");
    ASSERT_TRUE(video);
    // The flag limits rendering to renderers already in the graph, while filters in between may
    // still be added.
    ASSERT_EQ(SUCCEEDED(graph2->RenderEx(video, AM_RENDEREX_RENDERTOEXISTINGRENDERERS, nullptr)), true);
    video->Release();
    graph2->Release();
    // The renderer's input is connected to the decoder's output.
    IPin* rendererIn = FindFilterPin(renderer, PINDIR_INPUT);
    IPin* peer = nullptr;
    ASSERT_EQ(rendererIn->ConnectedTo(&peer), S_OK);
    PIN_INFO info = {};
    peer->QueryPinInfo(&info);
    CLSID upstream = GUID_NULL;
    // QueryPinInfo returned the owning filter with a reference, which is released below.
    info.pFilter->GetClassID(&upstream);
    EXPECT_TRUE(upstream == CLSID_MPEG2Decoder);
    info.pFilter->Release();
    peer->Release();
    rendererIn->Release();
    IBaseFilter* decoder = nullptr;
    IEnumFilters* e = nullptr;
    graph->EnumFilters(&e);
    IBaseFilter* f = nullptr;
    int filters = 0;
    while (e->Next(1, &f, nullptr) == S_OK) {
        CLSID id = GUID_NULL;
        f->GetClassID(&id);
        ++filters;
        // Next hands over a reference for each filter and the loop gives it back, so the decoder
        // that is kept needs one of its own.
        if (id == CLSID_MPEG2Decoder && !decoder) {
            decoder = f;
            decoder->AddRef();
        }
        f->Release();
    }
    e->Release();
    ASSERT_TRUE(decoder);
    // A lower bound, since automatic building may add further filters.
    EXPECT_GE(filters, 4);  // source, splitter, decoder and a renderer
    IMediaControl* control = nullptr;
    IMediaEvent* event = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&event));
    ASSERT_EQ(SUCCEEDED(control->Run()), true);
    long code = 0;
    // The clock isn't removed here, so the 50 pictures play at their own pace, about 2 s, well
    // within the 30 s allowed.
    EXPECT_EQ(kit::WaitForGraphEnd(graph, &code, 30000), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    control->Stop();
    event->Release();
    control->Release();
    decoder->Release();
    renderer->Release();
    splitter->Release();
    source->Release();
    graph->Release();
}
