// A kit source, one filter made by class id and any number of kit sinks in
// a graph of Wine's, connected directly (nothing inserted between them) and
// run to the end of the stream. Everything is released with the chain.
//
//   kit::KitChain chain;
//   ASSERT_EQ(chain.Build(sourceConfig, CLSID_Something), S_OK);
//   kit::CaptureSink* sink = chain.AddSink(sinkConfig);
//   ASSERT_EQ(chain.ConnectSource(), S_OK);
//   ASSERT_EQ(chain.ConnectOutput(0, sink), S_OK);
//   ASSERT_TRUE(chain.RunToEnd());
#pragma once

#include "CaptureSink.h"
#include "PushSource.h"

#include <dshow.h>

#include <vector>

namespace kit {

// The n-th pin of a direction on a filter (a reference), or null.
IPin* FilterPin(IBaseFilter* filter, PIN_DIRECTION dir, int n = 0);

class KitChain {
public:
    KitChain() = default;
    ~KitChain();
    KitChain(const KitChain&) = delete;
    KitChain& operator=(const KitChain&) = delete;

    // The graph, the source and the filter (CoCreateInstance), all added.
    HRESULT Build(const PushSourceConfig& source, REFCLSID filterClass);
    CaptureSink* AddSink(const CaptureSinkConfig& config);
    // Source output to the filter's first input, with the source's types.
    HRESULT ConnectSource();
    // The filter's n-th output to a sink's input.
    HRESULT ConnectOutput(int n, CaptureSink* sink);
    // Build, one sink, and source to filter to sink: the sink, or null
    // when any step failed.
    CaptureSink* Line(const PushSourceConfig& source, REFCLSID filterClass, const CaptureSinkConfig& sink);
    // Runs until the graph completes (every sink saw the end of the
    // stream), then stops; false on an abort or after the time-out.
    bool RunToEnd(DWORD timeoutMs = 20000);

    IGraphBuilder* graph = nullptr;
    PushSource* source = nullptr;  // owned by the graph
    IBaseFilter* filter = nullptr;
    std::vector<CaptureSink*> sinks;  // owned by the graph
    long endCode = 0;                 // the event that ended RunToEnd

private:
    // Connects and releases both pins (E_FAIL when either is missing).
    HRESULT ConnectDirect(IPin* out, IPin* in);
};

}  // namespace kit
