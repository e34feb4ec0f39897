/*
 * Builds a DirectShow graph of a source, the splitter and capture sinks, and runs it for tests.
 * Open makes a file source and hands it to OpenSource, which makes the splitter and hands both to
 * OpenSplitter, where the graph is created and the pins are connected. The object holds its own
 * references to the graph, the filters and the sinks until Release. Run, Pause, Stop and the waits
 * work on that graph, so one of the open methods has to succeed first.
 */
#include "SplitterGraph.h"

#include "GraphWait.h"

#include "MemoryAsyncReader.h"
#include "TestFiles.h"

#include <AsyncKit.h>
#include <MpegDemuxFilter.h>
#include <KitTypes.h>

std::string FilterFixturePath(const std::string& name)
{
    return mvxtest::fixturePath("mpgsplitter_filter", name);
}

std::vector<BYTE> LoadFilterFixture(const std::string& name)
{
    return mvxtest::readWholeFile(FilterFixturePath(name));
}

SplitterGraph::~SplitterGraph()
{
    Release();
}

// Stops the graph before any reference is dropped, so no filter is let go while streaming. The
// pointers are cleared at the end, which makes a second call harmless; TearDown and the destructor
// can both end up here.
void SplitterGraph::Release()
{
    if (graph)
        Stop();
    for (SinkSlot& s : sinks)
        if (s.filter)
            s.filter->Release();
    sinks.clear();
    if (splitter)
        splitter->Release();
    if (source)
        source->Release();
    if (graph)
        graph->Release();
    splitter = source = nullptr;
    graph = nullptr;
}

namespace {

// Returns the first pin of the wanted direction, and of the given name if there is one, with a
// reference the caller must release. A null filter or no match gives null.
IPin* FirstPin(IBaseFilter* f, PIN_DIRECTION want, const wchar_t* name = nullptr)
{
    IEnumPins* e = nullptr;
    if (!f || FAILED(f->EnumPins(&e)))
        return nullptr;
    IPin* p = nullptr;
    while (e->Next(1, &p, nullptr) == S_OK) {
        PIN_INFO info = {};
        p->QueryPinInfo(&info);
        // QueryPinInfo adds a reference to the owning filter, which would keep the filter alive if
        // it were not dropped here.
        if (info.pFilter)
            info.pFilter->Release();
        if (info.dir == want && (!name || wcscmp(info.achName, name) == 0))
            break;
        p->Release();
        // Cleared so that running off the end of the list returns null and not a released pin.
        p = nullptr;
    }
    e->Release();
    return p;
}

}  // namespace

HRESULT SplitterGraph::Open(const std::string& windowsPath, bool registered, bool connectSinks,
                            const kit::CaptureSinkConfig& config)
{
    IBaseFilter* fileSource = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&fileSource));
    if (FAILED(hr))
        return hr;
    IFileSourceFilter* load = nullptr;
    hr = fileSource->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&load));
    if (SUCCEEDED(hr)) {
        // Widens char by char without a code page conversion, so the path is expected to be plain
        // ASCII.
        std::wstring wide(windowsPath.begin(), windowsPath.end());
        hr = load->Load(wide.c_str(), nullptr);
        load->Release();
    }
    if (SUCCEEDED(hr))
        hr = OpenSource(fileSource, registered, connectSinks, config);
    // OpenSplitter took its own reference to the source, so the local one is dropped on success
    // and failure alike.
    fileSource->Release();
    return hr;
}

// With registered set, the splitter comes from COM by its class ID, which needs the filter to be
// registered. Otherwise it is created directly from the class linked into the test.
HRESULT SplitterGraph::OpenSource(IBaseFilter* sourceFilter, bool registered, bool connectSinks,
                                  const kit::CaptureSinkConfig& config)
{
    HRESULT hr = S_OK;
    IBaseFilter* made = nullptr;
    if (registered) {
        hr = CoCreateInstance(CLSID_MpegSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(&made));
    } else {
        CUnknown* object = MpegDemuxFilter::CreateInstance(nullptr, &hr);
        // A new CUnknown object starts with a count of zero; this query takes the first reference,
        // which is released once OpenSplitter has its own.
        if (object)
            hr = object->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&made));
    }
    if (FAILED(hr))
        return hr;
    hr = OpenSplitter(sourceFilter, made, connectSinks, config);
    made->Release();
    return hr;
}

// Stores the graph and both filters in the members as it goes, so after a failure Release still
// cleans up what was made. It overwrites those members without releasing them, so call Release
// before opening again.
HRESULT SplitterGraph::OpenSplitter(IBaseFilter* sourceFilter, IBaseFilter* splitterFilter, bool connectSinks,
                                    const kit::CaptureSinkConfig& config)
{
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&graph));
    if (FAILED(hr))
        return hr;
    source = sourceFilter;
    source->AddRef();
    splitter = splitterFilter;
    splitter->AddRef();
    if (FAILED(hr = graph->AddFilter(source, L"File Source")))
        return hr;
    if (FAILED(hr = graph->AddFilter(splitter, L"MPEG-2 Splitter")))
        return hr;

    IPin* out = FirstPin(source, PINDIR_OUTPUT);
    IPin* in = FirstPin(splitter, PINDIR_INPUT);
    // ConnectDirect inserts no filters in between, so the splitter is tested against exactly this
    // source. A missing pin on either side becomes E_FAIL.
    hr = out && in ? graph->ConnectDirect(out, in, nullptr) : E_FAIL;
    if (out)
        out->Release();
    if (in)
        in->Release();
    if (FAILED(hr) || !connectSinks)
        return hr;
    // The names are collected before the first connection, so no pin enumerator is open while pins
    // connect.
    for (const std::wstring& name : OutputPinNames())
        if (FAILED(hr = ConnectSink(name.c_str(), config)))
            return hr;
    return S_OK;
}

std::vector<std::wstring> SplitterGraph::OutputPinNames()
{
    std::vector<std::wstring> names;
    IEnumPins* e = nullptr;
    if (!splitter || FAILED(splitter->EnumPins(&e)))
        return names;
    IPin* p = nullptr;
    while (e->Next(1, &p, nullptr) == S_OK) {
        PIN_INFO info = {};
        p->QueryPinInfo(&info);
        if (info.pFilter)
            info.pFilter->Release();
        if (info.dir == PINDIR_OUTPUT)
            names.push_back(info.achName);
        p->Release();
    }
    e->Release();
    return names;
}

// The caller must release the returned pin; it is null when no output pin has that name.
IPin* SplitterGraph::OutputPin(const wchar_t* name)
{
    return FirstPin(splitter, PINDIR_OUTPUT, name);
}

HRESULT SplitterGraph::ConnectSink(const wchar_t* pinName, const kit::CaptureSinkConfig& config)
{
    HRESULT hr = S_OK;
    kit::CaptureSink* sink = kit::CaptureSink::Create(config, &hr);
    if (!sink)
        return hr;
    IBaseFilter* filter = nullptr;
    sink->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    // The slot is stored before the sink joins the graph, so Release also frees a sink whose
    // connection failed. The filter pointer holds the reference that keeps the raw sink pointer
    // valid.
    sinks.push_back({pinName, sink, filter});
    std::wstring name = std::wstring(L"Sink ") + pinName;
    if (FAILED(hr = graph->AddFilter(filter, name.c_str())))
        return hr;
    IPin* out = OutputPin(pinName);
    IPin* in = FirstPin(filter, PINDIR_INPUT);
    hr = out && in ? graph->ConnectDirect(out, in, nullptr) : E_FAIL;
    if (out)
        out->Release();
    if (in)
        in->Release();
    return hr;
}

// The result is borrowed and lasts until Release. A slot exists even if its connection failed, so
// a non-null result does not prove that the pin is connected.
kit::CaptureSink* SplitterGraph::Sink(const wchar_t* pinName)
{
    for (SinkSlot& s : sinks)
        if (s.pin == pinName)
            return s.sink;
    return nullptr;
}

// Joins the data of the samples in their stored order, without boundaries between them. A null
// sink gives an empty vector, so the result of Sink can be passed straight in.
std::vector<BYTE> SplitterGraph::Payload(kit::CaptureSink* sink)
{
    std::vector<BYTE> bytes;
    if (!sink)
        return bytes;
    for (const kit::CapturedSample& s : sink->Samples())
        bytes.insert(bytes.end(), s.data.begin(), s.data.end());
    return bytes;
}

namespace {

// The caller must release the result, which is null without a graph or when the graph lacks the
// interface.
template <class I> I* GraphInterface(IGraphBuilder* graph, REFIID iid)
{
    I* p = nullptr;
    if (graph)
        graph->QueryInterface(iid, reinterpret_cast<void**>(&p));
    return p;
}

}  // namespace

HRESULT SplitterGraph::Run()
{
    IMediaControl* control = GraphInterface<IMediaControl>(graph, IID_IMediaControl);
    IMediaEvent* events = GraphInterface<IMediaEvent>(graph, IID_IMediaEvent);
    if (!control || !events)
        return E_NOINTERFACE;
    long ev = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // Events left from an earlier run are drained with a zero timeout; an old EC_COMPLETE would
    // otherwise end the next wait at once.
    while (events->GetEvent(&ev, &p1, &p2, 0) == S_OK)
        events->FreeEventParams(ev, p1, p2);
    HRESULT hr = control->Run();
    control->Release();
    events->Release();
    return hr;
}

HRESULT SplitterGraph::Pause()
{
    IMediaControl* control = GraphInterface<IMediaControl>(graph, IID_IMediaControl);
    if (!control)
        return E_NOINTERFACE;
    HRESULT hr = control->Pause();
    control->Release();
    return hr;
}

HRESULT SplitterGraph::Stop()
{
    IMediaControl* control = GraphInterface<IMediaControl>(graph, IID_IMediaControl);
    if (!control)
        return E_NOINTERFACE;
    HRESULT hr = control->Stop();
    control->Release();
    return hr;
}

HRESULT SplitterGraph::WaitForCompletion(long* code, DWORD timeoutMs)
{
    return kit::WaitForGraphEnd(graph, code, timeoutMs);
}

// Any ending other than EC_COMPLETE, such as EC_ERRORABORT, turns into E_FAIL. The graph is not
// stopped here; that is left to Stop or Release.
HRESULT SplitterGraph::RunToCompletion(DWORD timeoutMs)
{
    HRESULT hr = Run();
    if (FAILED(hr))
        return hr;
    long code = 0;
    hr = WaitForCompletion(&code, timeoutMs);
    if (FAILED(hr))
        return hr;
    return code == EC_COMPLETE ? S_OK : E_FAIL;
}

void SplitterGraphTest::TearDown()
{
    // Must come before the counts, since the graph still holds filters, pins and samples until
    // then. A test that keeps a reference of its own to one of them fails these checks.
    graph.Release();
    EXPECT_EQ(DemuxFilterBase::LiveCount(), 0);
    EXPECT_EQ(DemuxOutputPin::LiveCount(), 0);
    EXPECT_EQ(DemuxPacket::LiveCount(), 0);
    EXPECT_EQ(kit::LiveObjects(), 0);
    // Allocators and samples of this module (the sinks' and the pins').
    EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
}

// Moves only the start position and leaves the stop position alone. In the default time format the
// unit is 100 ns, so 10000000 seeks to 1 s.
HRESULT SeekGraph(IGraphBuilder* graph, REFERENCE_TIME position)
{
    IMediaSeeking* seeking = nullptr;
    HRESULT hr = graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
    if (FAILED(hr))
        return hr;
    hr = seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    seeking->Release();
    return hr;
}

// The pointer refers into the given vector, so that vector must outlive it and stay unchanged.
const kit::CapturedSample* FirstTimedSample(const std::vector<kit::CapturedSample>& samples)
{
    for (const kit::CapturedSample& s : samples)
        if (s.hasTime)
            return &s;
    return nullptr;
}

// The caller owns the one reference returned and may release it after OpenSource, which takes its
// own.
IBaseFilter* MemorySource(const std::vector<BYTE>& bytes)
{
    CMediaType type(&MEDIATYPE_Stream);
    HRESULT hr = S_OK;
    kit::MemoryReader* reader = kit::MemoryReader::Create(bytes, 1, type, &hr);
    if (!reader)
        return nullptr;
    IBaseFilter* source = nullptr;
    reader->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&source));
    return source;
}
