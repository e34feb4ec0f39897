// The multiplexer filter from its registered DLL in Wine's filter graph:
// two kit push sources feed elementary streams in samples of odd sizes,
// and a sink behind the output collects the program stream.
#pragma once

#include <imux.h>

#include <CaptureSink.h>
#include <PushSource.h>

#include <string>
#include <vector>

struct MuxComScope {
    MuxComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~MuxComScope() { CoUninitialize(); }
};

// A sink that keeps what arrives for a while before it gives the buffers
// back, so that the upstream allocator runs dry now and then.
class SlowSink;

struct MuxInput {
    std::string file;
    GUID major;
    GUID subtype;
};

class MuxGraph {
public:
    MuxGraph() = default;
    ~MuxGraph();
    MuxGraph(const MuxGraph&) = delete;
    MuxGraph& operator=(const MuxGraph&) = delete;

    // Builds sources -> psmuxer -> sink; slow picks the sink that holds
    // its samples back. Connecting fails when the multiplexer refuses.
    HRESULT Build(const MuxInput& video, const MuxInput& audio, bool slow = false);
    // The same with the video source waiting holdMs before it fills its
    // sample held (VideoSamplesFilled() then counts the ones before it).
    HRESULT BuildHolding(const MuxInput& video, const MuxInput& audio, int held, DWORD holdMs, bool slow = false);
    int VideoSamplesFilled() const;
    // One source feeds both inputs from one thread, the audio `lead`
    // samples ahead (an InterleavedSource).
    HRESULT BuildInterleaved(const MuxInput& video, const MuxInput& audio, int lead);
    IMux* Mux() const { return mux_; }
    IBaseFilter* MuxFilter() const { return muxFilter_; }
    HRESULT Run();
    HRESULT WaitForCompletion(long* code, DWORD timeoutMs = 60000);
    HRESULT Stop();
    // The bytes that reached the sink, in order.
    std::vector<BYTE> Output();
    bool EndOfStreamSeen();
    int EndOfStreamCount();

private:
    IGraphBuilder* graph_ = nullptr;
    IBaseFilter* video_ = nullptr;
    kit::PushSource* videoSource_ = nullptr;  // owned by the graph
    IBaseFilter* audio_ = nullptr;
    IBaseFilter* muxFilter_ = nullptr;
    IBaseFilter* sinkFilter_ = nullptr;
    HRESULT JoinMuxAndSink(IBaseFilter* video, const wchar_t* videoPin, IBaseFilter* audio, const wchar_t* audioPin,
                           bool slow);

    kit::CaptureSink* sink_ = nullptr;
    SlowSink* slow_ = nullptr;
    IMux* mux_ = nullptr;
};

// Samples of a file in pieces of cycling odd sizes.
kit::PushSourceConfig FileSource(const std::string& file, const GUID& major, const GUID& subtype);
void SavePsOutput(const std::string& name, const std::vector<BYTE>& bytes);
