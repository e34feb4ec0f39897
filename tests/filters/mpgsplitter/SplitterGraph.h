// Wine's own File Source (Async.) feeding the MPEG splitter in a graph of
// Wine's filter graph manager, with a capture sink of the test kit behind
// every output pin of the splitter.
#pragma once

#include <CaptureSink.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

// The Windows path of a reference the filter fixture script made.
std::string FilterFixturePath(const std::string& name);
// Its bytes, or empty.
std::vector<BYTE> LoadFilterFixture(const std::string& name);

class SplitterGraph {
public:
    SplitterGraph() = default;
    ~SplitterGraph();
    SplitterGraph(const SplitterGraph&) = delete;
    SplitterGraph& operator=(const SplitterGraph&) = delete;

    // Builds File Source (Async.) on `windowsPath` -> splitter. With
    // `registered` the splitter comes from the registered DLL by class id,
    // else from the engine linked into the test. Then every output pin
    // gets a capture sink (config for all), unless connectSinks is false.
    HRESULT Open(const std::string& windowsPath, bool registered = false, bool connectSinks = true,
                 const kit::CaptureSinkConfig& config = AnyTypeSink());
    // The same behind a source filter of the caller's (the graph takes a reference).
    HRESULT OpenSource(IBaseFilter* sourceFilter, bool registered = false, bool connectSinks = true,
                       const kit::CaptureSinkConfig& config = AnyTypeSink());
    // A source and a splitter of the caller's (references taken).
    HRESULT OpenSplitter(IBaseFilter* sourceFilter, IBaseFilter* splitterFilter, bool connectSinks = true,
                         const kit::CaptureSinkConfig& config = AnyTypeSink());
    // A sink behind the named output pin ("Video", "Audio", "Subtitle").
    HRESULT ConnectSink(const wchar_t* pinName, const kit::CaptureSinkConfig& config = AnyTypeSink());

    HRESULT Run();
    HRESULT Pause();
    HRESULT Stop();
    // Waits for EC_COMPLETE (or an abort); E_ABORT on time-out.
    HRESULT WaitForCompletion(long* code, DWORD timeoutMs = 20000);
    HRESULT RunToCompletion(DWORD timeoutMs = 20000);

    // The splitter's output pin names, in pin order.
    std::vector<std::wstring> OutputPinNames();
    IPin* OutputPin(const wchar_t* name);  // with a reference, or null
    kit::CaptureSink* Sink(const wchar_t* pinName);
    // Every sample's bytes of a sink, in arrival order.
    static std::vector<BYTE> Payload(kit::CaptureSink* sink);

    template <class I> I* Splitter(REFIID iid)
    {
        I* p = nullptr;
        if (splitter)
            splitter->QueryInterface(iid, reinterpret_cast<void**>(&p));
        return p;
    }
    IBaseFilter* SplitterFilter() const { return splitter; }
    IGraphBuilder* Graph() const { return graph; }

    // Releases the graph and everything in it.
    void Release();

    static kit::CaptureSinkConfig AnyTypeSink()
    {
        kit::CaptureSinkConfig c;
        c.majortype = GUID_NULL;
        return c;
    }

private:
    IGraphBuilder* graph = nullptr;
    IBaseFilter* source = nullptr;
    IBaseFilter* splitter = nullptr;
    struct SinkSlot {
        std::wstring pin;
        kit::CaptureSink* sink;
        IBaseFilter* filter;
    };
    std::vector<SinkSlot> sinks;
};

// A test in a graph; every one proves afterwards that the graph released
// every filter, pin, packet and sample it made (destructor counters).
class SplitterGraphTest : public ::testing::Test {
protected:
    void TearDown() override;

    ComScope com;
    SplitterGraph graph;
};

// Seeks through the graph's IMediaSeeking to an absolute position.
HRESULT SeekGraph(IGraphBuilder* graph, REFERENCE_TIME position);
// The first sample of a capture that carries a time, or null.
const kit::CapturedSample* FirstTimedSample(const std::vector<kit::CapturedSample>& samples);
// An in-memory source filter of the bytes (one reference for the caller),
// or null.
IBaseFilter* MemorySource(const std::vector<BYTE>& bytes);
