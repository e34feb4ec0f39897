// Kit filters and the registered test transform in Wine's filter graph
// manager: intelligent Connect, Run to EC_COMPLETE, Stop and Run again,
// refusal, flushing, and release of everything afterwards.
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "GraphWait.h"

#include "ByteTransform.h"
#include "ClassRegistration.h"
#include "FakeMoniker.h"
#include "CaptureSink.h"
#include "PushSource.h"
#include "TestFilterIds.h"

namespace {

// Drives streams through a filter graph and compares what the sink recorded with the script the
// source was given. Chain puts the registered invert filter between source and sink, while Pair
// links them directly and borrows a Chain only to run, wait and stop. A streaming test builds,
// connects, runs, waits for the end event and then reads the sink; the flush test seeks between
// run and wait. The last test joins pins without a graph. COM objects live in an inner block, so
// that the live object count read after it must be zero.
HRESULT TestModuleCanUnload()
{
    // GetModuleHandleA takes no reference, so asking does not itself keep the module loaded.
    HMODULE h = GetModuleHandleA("dshowbase_testfilters.dll");
    if (!h)
        return S_OK;  // never loaded or already unloaded
    auto fn = reinterpret_cast<HRESULT(WINAPI*)()>(GetProcAddress(h, "DllCanUnloadNow"));
    return fn ? fn() : E_FAIL;
}

bool IsVfwError(HRESULT hr)
{
    // VFW errors use the interface facility with codes from 0x200 to 0x2FF.
    // VFW_E_TYPE_NOT_ACCEPTED, 0x8004022A, passes: its facility is 4, and 0x022A masked with
    // 0xFF00 is 0x0200. E_FAIL, 0x80004005, has facility 0 and does not.
    return FAILED(hr) && HRESULT_FACILITY(hr) == FACILITY_ITF && (HRESULT_CODE(hr) & 0xFF00) == 0x0200;
}

// Source -> registered invert filter -> sink, in a graph of Wine's.
struct Chain {
    IGraphBuilder* graph = nullptr;
    // Borrowed views of the objects that fSource and fSink keep alive, valid only until Release.
    kit::PushSource* source = nullptr;
    kit::CaptureSink* sink = nullptr;
    IBaseFilter* fSource = nullptr;
    IBaseFilter* fTransform = nullptr;
    IBaseFilter* fSink = nullptr;

    // Stops at the first failure and leaves what exists so far in the members, where the
    // destructor finds and releases it. The filters are only added to the graph here; Connect
    // makes the links.
    HRESULT Build(const kit::PushSourceConfig& sc, const kit::CaptureSinkConfig& kc)
    {
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                      reinterpret_cast<void**>(&graph));
        if (FAILED(hr))
            return hr;
        source = kit::PushSource::Create(sc, &hr);
        if (!source)
            return hr;
        fSource = AsFilter(source);
        sink = kit::CaptureSink::Create(kc, &hr);
        if (!sink)
            return hr;
        fSink = AsFilter(sink);
        hr = CoCreateInstance(CLSID_TestInvertFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(&fTransform));
        if (FAILED(hr))
            return hr;
        if (FAILED(hr = graph->AddFilter(fSource, L"Source")))
            return hr;
        if (FAILED(hr = graph->AddFilter(fTransform, L"Invert")))
            return hr;
        if (FAILED(hr = graph->AddFilter(fSink, L"Sink")))
            return hr;
        return S_OK;
    }

    HRESULT Connect()
    {
        IPin* a = PinOf(fSource, PINDIR_OUTPUT);
        IPin* b = PinOf(fTransform, PINDIR_INPUT);
        IPin* c = PinOf(fTransform, PINDIR_OUTPUT);
        IPin* d = PinOf(fSink, PINDIR_INPUT);
        // The upstream link comes first, and the second is tried only when it succeeded, because a
        // transform normally derives its output type from its input type.
        HRESULT hr = graph->Connect(a, b);
        if (SUCCEEDED(hr))
            hr = graph->Connect(c, d);
        for (IPin* p : {a, b, c, d})
            if (p)
                p->Release();
        return hr;
    }

    HRESULT Run()
    {
        IMediaControl* control = nullptr;
        IMediaEvent* events = nullptr;
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
        // Events of an earlier run stay queued until taken.
        long ev = 0;
        LONG_PTR p1 = 0, p2 = 0;
        // With a zero timeout GetEvent returns at once when the queue is empty, which ends the
        // loop. An EC_COMPLETE left by the first run would otherwise end the wait of the second
        // before its stream had played.
        while (events->GetEvent(&ev, &p1, &p2, 0) == S_OK)
            events->FreeEventParams(ev, p1, p2);
        HRESULT hr = control->Run();
        control->Release();
        events->Release();
        return hr;
    }

    // Waits for the graph to queue EC_COMPLETE (or an abort), which it does
    // once every renderer has reported it.
    HRESULT WaitForCompletion(long* code, DWORD timeoutMs = 10000)
    {
        return kit::WaitForGraphEnd(graph, code, timeoutMs);
    }

    HRESULT RunToCompletion(long* code)
    {
        HRESULT hr = Run();
        // SUCCEEDED rather than S_OK, because Run may return S_FALSE while filters are still
        // changing state. When Run fails, code is left untouched.
        return SUCCEEDED(hr) ? WaitForCompletion(code) : hr;
    }

    HRESULT Stop()
    {
        IMediaControl* control = nullptr;
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        HRESULT hr = control->Stop();
        control->Release();
        return hr;
    }

    // Clears each pointer after releasing it, so a later call, such as the destructor's, does not
    // release twice. The graph goes last, after the references held here on the filters.
    void Release()
    {
        for (IUnknown** pp : {reinterpret_cast<IUnknown**>(&fSource), reinterpret_cast<IUnknown**>(&fTransform),
                              reinterpret_cast<IUnknown**>(&fSink), reinterpret_cast<IUnknown**>(&graph)}) {
            if (*pp)
                (*pp)->Release();
            *pp = nullptr;
        }
        source = nullptr;
        sink = nullptr;
    }
    ~Chain()
    {
        // graph is null when Build was never called or could not create it. Otherwise streaming
        // stops before the filters lose their references.
        if (graph)
            Stop();
        Release();
    }
};

// Samples last 400000 units of 100 ns, or 40 ms each, and indexes 4 to 7 each vary one property.
// With count 6, samples 4 and 5 are altered; with count 3, none is; covering all four needs count
// 8 or more.
kit::PushSourceConfig CountingSource(int count, int size)
{
    kit::PushSourceConfig c;
    c.types.push_back(kit::MakeType(kit::MEDIASUBTYPE_KitA, static_cast<ULONG>(size)));
    c.samples = kit::CountingSamples(count, size, 400000);
    // Flags on the samples that exist (short scripts have fewer than eight).
    if (count > 4)
        c.samples[4].discontinuity = true;
    if (count > 5)
        c.samples[5].hasStop = false;
    if (count > 6)
        c.samples[6].preroll = true;
    if (count > 7)
        c.samples[7].hasTime = false;
    return c;
}

void ExpectInvertedCopies(const std::vector<kit::SampleScript>& sent, const std::vector<kit::CapturedSample>& got)
{
    // An ASSERT in a helper leaves only the helper, so the calling test goes on. Here it keeps the
    // loop from indexing past the end of a shorter vector.
    ASSERT_EQ(got.size(), sent.size());
    for (size_t i = 0; i < sent.size(); i++) {
        SCOPED_TRACE(i);
        const kit::SampleScript& s = sent[i];
        const kit::CapturedSample& g = got[i];
        ASSERT_EQ(g.data.size(), s.data.size());
        // The complement is computed as an int, so it is cut back to a byte before comparing: 0x01
        // gives 0xFFFFFFFE, and the cast leaves 0xFE.
        for (size_t k = 0; k < s.data.size(); k++)
            ASSERT_EQ(g.data[k], static_cast<BYTE>(~s.data[k]));
        EXPECT_EQ(g.hasTime, s.hasTime);
        // Times count only when flagged: without a time neither start nor stop is compared, and
        // without a stop only the start is.
        if (s.hasTime) {
            EXPECT_EQ(g.start, s.start);
            EXPECT_EQ(g.hasStop, s.hasStop);
            if (s.hasStop) {
                EXPECT_EQ(g.stop, s.stop);
            }
        }
        EXPECT_EQ(g.sync, s.sync);
        EXPECT_EQ(g.discontinuity, s.discontinuity);
        EXPECT_EQ(g.preroll, s.preroll);
    }
}

}  // namespace

TEST(DShowGraph, SourceInvertSinkRunsToCompletionTwice)
{
    ComScope com;
    {
        Chain chain;
        kit::PushSourceConfig sc = CountingSource(12, 100);
        ASSERT_EQ(chain.Build(sc, kit::CaptureSinkConfig()), S_OK);
        ASSERT_EQ(chain.Connect(), S_OK);

        long code = 0;
        HRESULT hrRun = chain.RunToCompletion(&code);
        ASSERT_EQ(hrRun, S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        ExpectInvertedCopies(sc.samples, chain.sink->Samples());
        ASSERT_EQ(chain.Stop(), S_OK);

        // A second run after Stop delivers the whole stream again.
        chain.sink->ClearRecords();
        ASSERT_EQ(chain.RunToCompletion(&code), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        // With the old records cleared, this comparison covers the second run alone.
        ExpectInvertedCopies(sc.samples, chain.sink->Samples());
        ASSERT_EQ(chain.Stop(), S_OK);
    }
    // Releasing the graph released every filter.
    EXPECT_EQ(kit::LiveObjects(), 0);
    // The invert filter comes from its own module, so that module is asked separately whether
    // anything still holds it.
    EXPECT_EQ(TestModuleCanUnload(), S_OK);
}

TEST(DShowGraph, RefusedTypeMakesConnectFailWithVfwError)
{
    ComScope com;
    {
        Chain chain;
        kit::CaptureSinkConfig kc;
        kc.subtypes = {kit::MEDIASUBTYPE_KitB};  // the source offers only KitA
        ASSERT_EQ(chain.Build(CountingSource(3, 10), kc), S_OK);
        IPin* a = PinOf(chain.fSource, PINDIR_OUTPUT);
        IPin* b = PinOf(chain.fTransform, PINDIR_INPUT);
        IPin* c = PinOf(chain.fTransform, PINDIR_OUTPUT);
        IPin* d = PinOf(chain.fSink, PINDIR_INPUT);
        // The transform takes KitA, so this link holds and the refusal under test is the sink's.
        ASSERT_EQ(chain.graph->Connect(a, b), S_OK);
        HRESULT hr = chain.graph->Connect(c, d);
        // Only the error family is checked, as the graph manager may try other routes and choose
        // which VFW error to report.
        EXPECT_TRUE(IsVfwError(hr)) << std::hex << hr;
        IPin* peer = nullptr;
        EXPECT_EQ(c->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
        EXPECT_EQ(peer, nullptr);
        for (IPin* p : {a, b, c, d})
            p->Release();
    }
    EXPECT_EQ(kit::LiveObjects(), 0);
}

TEST(DShowGraph, FlushDuringRunDropsQueuedSamples)
{
    ComScope com;
    {
        Chain chain;
        kit::PushSourceConfig sc = CountingSource(10, 64);
        kit::CaptureSinkConfig kc;
        kc.holdSamples = 2;  // both output buffers stay with the sink: the stream stalls
        ASSERT_EQ(chain.Build(sc, kc), S_OK);
        ASSERT_EQ(chain.Connect(), S_OK);
        ASSERT_EQ(chain.Run(), S_OK);
        // Waiting until both samples are held brings the stream to a known standstill before the
        // seek.
        ASSERT_TRUE(chain.sink->WaitForSamples(2, 5000));
        EXPECT_EQ(chain.sink->HeldCount(), 2);
        EXPECT_TRUE(chain.sink->Samples().empty());

        // A seek on the source flushes the queued samples away and restarts
        // at sample 5.
        IMediaSeeking* seeking = nullptr;
        ASSERT_EQ(chain.source->Pin()->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)), S_OK);
        LONGLONG pos = sc.samples[5].start;
        EXPECT_EQ(seeking->SetPositions(&pos, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
        seeking->Release();

        long code = 0;
        ASSERT_EQ(chain.WaitForCompletion(&code), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        // The two drops are the samples held before the flush.
        EXPECT_EQ(chain.sink->DroppedCount(), 2);
        std::vector<kit::SinkEvent> events = chain.sink->Events();
        ASSERT_GE(events.size(), 4u);
        EXPECT_EQ(events[0].kind, kit::EventKind::BeginFlush);
        EXPECT_EQ(events[1].kind, kit::EventKind::EndFlush);
        EXPECT_EQ(events[2].kind, kit::EventKind::NewSegment);
        EXPECT_EQ(events[2].start, pos);
        EXPECT_EQ(events.back().kind, kit::EventKind::EndOfStream);
        // Ten scripted samples less the first five leave 5 to 9. Their times are expected as
        // scripted, not shifted by the seek position.
        ExpectInvertedCopies(std::vector<kit::SampleScript>(sc.samples.begin() + 5, sc.samples.end()),
                             chain.sink->Samples());
    }
    EXPECT_EQ(kit::LiveObjects(), 0);
}

TEST(DShowGraph, SeekingPassesUpstreamThroughTransformAndSink)
{
    ComScope com;
    {
        Chain chain;
        ASSERT_EQ(chain.Build(CountingSource(8, 16), kit::CaptureSinkConfig()), S_OK);
        ASSERT_EQ(chain.Connect(), S_OK);
        // The graph asks its renderer, whose pass-through asks the transform's
        // output pin, whose pass-through asks the source pin.
        IMediaSeeking* seeking = nullptr;
        ASSERT_EQ(chain.graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)), S_OK);
        LONGLONG duration = 0;
        EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
        // Eight samples of 400000 units make 3200000, or 0.32 s.
        EXPECT_EQ(duration, 8 * 400000);
        seeking->Release();

        IPin* out = PinOf(chain.fTransform, PINDIR_OUTPUT);
        IMediaPosition* position = nullptr;
        ASSERT_EQ(out->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&position)), S_OK);
        // The pin's interfaces answer for the filter's lifetime.
        IUnknown* fromPosition = nullptr;
        ASSERT_EQ(position->QueryInterface(IID_IPin, reinterpret_cast<void**>(&fromPosition)), S_OK);
        // The position object hands back the pin itself, so both are faces of one COM object and
        // holding either interface holds the pin.
        EXPECT_EQ(fromPosition, static_cast<IUnknown*>(out));
        fromPosition->Release();
        position->Release();
        out->Release();
    }
    EXPECT_EQ(kit::LiveObjects(), 0);
}

TEST(DShowGraph, KitFiltersByClassIdAndMoniker)
{
    ComScope com;
    {
        // Registered in the process, a kit filter is created by class id...
        kit::ClassRegistration registration(kit::CLSID_KitCaptureSink, [](LPUNKNOWN, HRESULT* phr) -> CUnknown* {
            return kit::CaptureSink::Create(kit::CaptureSinkConfig(), phr);
        });
        ASSERT_EQ(registration.Result(), S_OK);
        IBaseFilter* direct = nullptr;
        ASSERT_EQ(CoCreateInstance(kit::CLSID_KitCaptureSink, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&direct)),
                  S_OK);
        direct->Release();

        // ...and by the graph manager through a moniker whose bag names it.
        kit::PropertyBag* bag = kit::PropertyBag::Create();
        // A GUID string is 38 characters plus the terminator, 39 in all, so 40 is enough.
        WCHAR clsid[40];
        StringFromGUID2(kit::CLSID_KitCaptureSink, clsid, 40);
        bag->WriteString(L"CLSID", clsid);
        bag->WriteString(L"FriendlyName", L"Kit Capture Sink");
        kit::FakeMoniker* moniker = kit::FakeMoniker::Create(bag, L"@device:kit:capture");
        IFilterGraph2* graph = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph2,
                                   reinterpret_cast<void**>(&graph)),
                  S_OK);
        IBaseFilter* added = nullptr;
        ASSERT_EQ(graph->AddSourceFilterForMoniker(moniker, nullptr, L"Sink", &added), S_OK);
        EXPECT_EQ(moniker->Binds(), 1);
        // One creation by CoCreateInstance above and one through the moniker, both served by the
        // registered lambda.
        EXPECT_EQ(registration.Created(), 2);
        CLSID got = GUID_NULL;
        added->GetClassID(&got);
        EXPECT_EQ(got, kit::CLSID_KitCaptureSink);
        IPin* pin = PinOf(added, PINDIR_INPUT);
        EXPECT_EQ(GetPinFilterClassId(pin), kit::CLSID_KitCaptureSink);
        EXPECT_EQ(GetPinFilterClassId(nullptr), GUID_NULL);
        pin->Release();
        added->Release();
        graph->Release();
        moniker->Release();
        bag->Release();
    }
    EXPECT_EQ(kit::LiveObjects(), 0);
}

namespace {

// Source straight into sink, in a graph.
struct Pair {
    IGraphBuilder* graph = nullptr;
    kit::PushSource* source = nullptr;
    kit::CaptureSink* sink = nullptr;
    IBaseFilter* fSource = nullptr;
    IBaseFilter* fSink = nullptr;
    Chain runner;  // only for its Run and WaitForCompletion

    HRESULT Build(const kit::PushSourceConfig& sc, const kit::CaptureSinkConfig& kc)
    {
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                      reinterpret_cast<void**>(&graph));
        if (FAILED(hr))
            return hr;
        source = kit::PushSource::Create(sc, &hr);
        if (!source)
            return hr;
        fSource = AsFilter(source);
        sink = kit::CaptureSink::Create(kc, &hr);
        if (!sink)
            return hr;
        fSink = AsFilter(sink);
        graph->AddFilter(fSource, L"Source");
        graph->AddFilter(fSink, L"Sink");
        runner.graph = graph;
        // runner releases its graph pointer in its own destructor, so it needs a reference of its
        // own.
        graph->AddRef();
        return S_OK;
    }
    // GetPin lends its pointer without adding a reference, unlike PinOf, so nothing is released
    // here.
    HRESULT Connect() { return graph->Connect(source->GetPin(0), sink->GetPin(0)); }
    ~Pair()
    {
        // The destructor body runs before the member runner is destroyed. Streaming stops, the
        // three references held here go, and then runner's destructor stops the idle graph again
        // and drops its own graph reference.
        runner.Stop();
        for (IUnknown* p :
             {static_cast<IUnknown*>(fSource), static_cast<IUnknown*>(fSink), static_cast<IUnknown*>(graph)})
            if (p)
                p->Release();
    }
};

}  // namespace

TEST(DShowGraph, SampleTypeChangesAreCheckedByTheInputPin)
{
    ComScope com;
    kit::PushSourceConfig sc = CountingSource(5, 8);
    // Only sample 2 carries the change; the connection itself is still made with KitA, the one
    // type the source offers.
    sc.samples[2].typeChange = std::make_shared<CMediaType>(kit::MakeType(kit::MEDIASUBTYPE_KitB, 8));
    {
        // Accepted: the sample arrives carrying its new type.
        Pair pair;
        kit::CaptureSinkConfig kc;
        kc.subtypes = {kit::MEDIASUBTYPE_KitA, kit::MEDIASUBTYPE_KitB};
        ASSERT_EQ(pair.Build(sc, kc), S_OK);
        ASSERT_EQ(pair.Connect(), S_OK);
        long code = 0;
        ASSERT_EQ(pair.runner.RunToCompletion(&code), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        std::vector<kit::CapturedSample> got = pair.sink->Samples();
        ASSERT_EQ(got.size(), 5u);
        EXPECT_FALSE(got[1].typeChanged);
        ASSERT_TRUE(got[2].typeChanged);
        EXPECT_TRUE(got[2].type == *sc.samples[2].typeChange);
        // The flag marks the sample that brings the change, not those after it.
        EXPECT_FALSE(got[3].typeChanged);
    }
    {
        // Refused: the stream stops there and the graph reports the abort.
        Pair pair;
        kit::CaptureSinkConfig kc;
        kc.subtypes = {kit::MEDIASUBTYPE_KitA};
        ASSERT_EQ(pair.Build(sc, kc), S_OK);
        ASSERT_EQ(pair.Connect(), S_OK);
        long code = 0;
        // S_OK is expected here just as for the accepted change; the event code, not this result,
        // tells completion from abort.
        ASSERT_EQ(pair.runner.RunToCompletion(&code), S_OK);
        EXPECT_EQ(code, EC_ERRORABORT);
        // Samples 0 and 1 came before the refused one at index 2.
        EXPECT_EQ(pair.sink->Samples().size(), 2u);
        EXPECT_FALSE(pair.sink->EndOfStreamSeen());
    }
    EXPECT_EQ(kit::LiveObjects(), 0);
}

TEST(DShowGraph, SourceOptionsAndSinkAllocatorRequirements)
{
    ComScope com;
    kit::PushSourceConfig sc = CountingSource(3, 8);
    sc.types.push_back(kit::MakeType(kit::MEDIASUBTYPE_KitB, 8));
    {
        Pair pair;
        kit::CaptureSinkConfig kc;
        kc.subtypes = {kit::MEDIASUBTYPE_KitA, kit::MEDIASUBTYPE_KitB};
        // The order is buffer count, size, alignment and prefix. The samples hold 8 bytes, so a
        // buffer of 10000 shows that this request was honoured.
        kc.requirements = {6, 10000, 1, 0};
        ASSERT_EQ(pair.Build(sc, kc), S_OK);

        IFileSourceFilter* file = nullptr;
        ASSERT_EQ(pair.fSource->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file)), S_OK);
        EXPECT_EQ(file->Load(L"C:\\media\\clip.dat", nullptr), S_OK);
        LPOLESTR name = nullptr;
        EXPECT_EQ(file->GetCurFile(&name, nullptr), S_OK);
        EXPECT_STREQ(name, L"C:\\media\\clip.dat");
        CoTaskMemFree(name);
        file->Release();

        // The stream configuration narrows the pin's proposals to one type.
        IAMStreamConfig* config = nullptr;
        ASSERT_EQ(pair.source->GetPin(0)->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config)), S_OK);
        int count = 0, size = 0;
        EXPECT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
        EXPECT_EQ(count, 2);
        // The sink would accept either type and KitA is listed first, so a KitB connection shows
        // that SetFormat took effect. It has to come before Connect: the later call is refused
        // with VFW_E_ALREADY_CONNECTED.
        EXPECT_EQ(config->SetFormat(&sc.types[1]), S_OK);
        CMediaType other = kit::MakeType(kit::MEDIASUBTYPE_KitA, 8, 4);  // a format block no type has
        // The refusal leaves the earlier choice in force, as GetFormat shows after connecting.
        EXPECT_EQ(config->SetFormat(&other), VFW_E_TYPE_NOT_ACCEPTED);
        ASSERT_EQ(pair.Connect(), S_OK);
        AM_MEDIA_TYPE* pmt = nullptr;
        ASSERT_EQ(config->GetFormat(&pmt), S_OK);
        EXPECT_EQ(pmt->subtype, kit::MEDIASUBTYPE_KitB);
        // GetFormat allocates the structure as well as its format block, so DeleteMediaType is
        // needed; FreeMediaType would leave the structure behind.
        DeleteMediaType(pmt);
        EXPECT_EQ(config->SetFormat(&sc.types[0]), VFW_E_ALREADY_CONNECTED);
        config->Release();

        // The output pin asked the allocator for at least what the input pin requires.
        ALLOCATOR_PROPERTIES props = {};
        ASSERT_NE(pair.sink->Pin()->Allocator(), nullptr);
        pair.sink->Pin()->Allocator()->GetProperties(&props);
        // Lower bounds, since the allocator may grant more than was asked.
        EXPECT_GE(props.cBuffers, 6);
        EXPECT_GE(props.cbBuffer, 10000);
        long code = 0;
        ASSERT_EQ(pair.runner.RunToCompletion(&code), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        EXPECT_EQ(pair.sink->Samples().size(), 3u);
    }
    EXPECT_EQ(kit::LiveObjects(), 0);
}

// Calls the pins directly, with no graph manager to search for other filters or routes, so each
// result is the pins' own.
TEST(DShowPins, NegotiationWithCompleteAndPartialTypes)
{
    ComScope com;
    {
        kit::PushSourceConfig sc = CountingSource(2, 8);
        sc.types.push_back(kit::MakeType(kit::MEDIASUBTYPE_KitB, 8));
        HRESULT hr = S_OK;
        kit::PushSource* source = kit::PushSource::Create(sc, &hr);
        IBaseFilter* fSource = AsFilter(source);
        kit::CaptureSinkConfig kc;
        kc.subtypes = {kit::MEDIASUBTYPE_KitB};
        kit::CaptureSink* sink = kit::CaptureSink::Create(kc, &hr);
        IBaseFilter* fSink = AsFilter(sink);
        IPin* out = source->GetPin(0);
        IPin* in = sink->GetPin(0);

        AM_MEDIA_TYPE mt = {};
        EXPECT_EQ(out->ConnectionMediaType(&mt), VFW_E_NOT_CONNECTED);
        EXPECT_EQ(out->Connect(source->GetPin(0), nullptr), VFW_E_INVALID_DIRECTION);
        // A complete type is tried as it is; the sink refuses KitA.
        EXPECT_EQ(out->Connect(in, &sc.types[0]), VFW_E_TYPE_NOT_ACCEPTED);
        // A refused attempt must leave the input pin free for the next one.
        EXPECT_FALSE(sink->Pin()->IsConnected());
        // A partial type picks the first proposal that matches it.
        CMediaType partial(&kit::MEDIATYPE_KitTest);
        // Only the major type is given, which leaves the subtype open. KitA is proposed first but
        // the sink refuses it, so the search goes on to KitB.
        ASSERT_EQ(out->Connect(in, &partial), S_OK);
        ASSERT_EQ(in->ConnectionMediaType(&mt), S_OK);
        EXPECT_EQ(mt.subtype, kit::MEDIASUBTYPE_KitB);
        FreeMediaType(mt);
        EXPECT_EQ(out->Connect(in, nullptr), VFW_E_ALREADY_CONNECTED);
        // QueryAccept says no with S_FALSE, which SUCCEEDED would count as a yes.
        EXPECT_EQ(in->QueryAccept(&sc.types[0]), S_FALSE);
        EXPECT_EQ(in->QueryAccept(&sc.types[1]), S_OK);

        // Connections change only while stopped.
        ASSERT_EQ(fSink->Pause(), S_OK);
        // Pausing the sink alone is enough to block this; the source was never started.
        EXPECT_EQ(in->Disconnect(), VFW_E_NOT_STOPPED);
        ASSERT_EQ(fSink->Stop(), S_OK);
        // Each pin drops only its own side of the link, so both calls are needed. A repeat finds
        // nothing to drop and returns S_FALSE.
        EXPECT_EQ(out->Disconnect(), S_OK);
        EXPECT_EQ(in->Disconnect(), S_OK);
        EXPECT_EQ(in->Disconnect(), S_FALSE);
        // Unconnected, an output pin cannot deliver.
        EXPECT_EQ(source->Pin()->DeliverEndOfStream(), VFW_E_NOT_CONNECTED);
        fSource->Release();
        fSink->Release();
    }
    EXPECT_EQ(kit::LiveObjects(), 0);
}
