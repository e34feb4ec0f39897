/*
 * Builds and runs a small graph of source, filter and sinks. Build must succeed first, because the
 * other steps use the graph and filter it creates; pins are then looked up by direction and index
 * and joined directly. RunToEnd drives the graph and records the ending event. The chain itself
 * holds references on the graph and the filter only, so source and sink pointers are good no
 * longer than the graph.
 */
#include "KitChain.h"

#include "GraphWait.h"

namespace kit {

IPin* FilterPin(IBaseFilter* filter, PIN_DIRECTION dir, int n)
{
    IEnumPins* e = nullptr;
    if (!filter || FAILED(filter->EnumPins(&e)))
        return nullptr;
    IPin* pin = nullptr;
    IPin* found = nullptr;
    while (!found && e->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION d;
        pin->QueryDirection(&d);
        // n drops only when the direction matches, so pins of the other direction don't count.
        // With pins in, out, out and n = 1 for outputs, the second output is taken. Its reference
        // passes to the caller.
        if (d == dir && n-- == 0)
            found = pin;
        else
            pin->Release();
    }
    e->Release();
    return found;
}

KitChain::~KitChain()
{
    if (graph) {
        IMediaControl* control = nullptr;
        if (SUCCEEDED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)))) {
            // Streaming has to end before the references below are dropped.
            control->Stop();
            control->Release();
        }
    }
    if (filter)
        filter->Release();
    if (graph)
        graph->Release();
}

HRESULT KitChain::Build(const PushSourceConfig& config, REFCLSID filterClass)
{
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&graph));
    if (FAILED(hr))
        return hr;
    source = PushSource::Create(config, &hr);
    if (!source)
        return hr;
    graph->AddFilter(static_cast<IBaseFilter*>(source), L"Source");
    hr = CoCreateInstance(filterClass, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          reinterpret_cast<void**>(&filter));
    // What was made so far stays in the members, and the destructor releases it.
    if (FAILED(hr))
        return hr;
    return graph->AddFilter(filter, L"Filter");
}

CaptureSink* KitChain::AddSink(const CaptureSinkConfig& config)
{
    HRESULT hr = S_OK;
    CaptureSink* sink = CaptureSink::Create(config, &hr);
    if (!sink)
        return nullptr;
    wchar_t name[16];
    // Uses the count before the push, so names run Sink0, Sink1 and so on.
    swprintf(name, 16, L"Sink%d", static_cast<int>(sinks.size()));
    graph->AddFilter(static_cast<IBaseFilter*>(sink), name);
    sinks.push_back(sink);
    return sink;
}

HRESULT KitChain::ConnectDirect(IPin* out, IPin* in)
{
    // Takes over the caller's pin references and releases them whatever the result, which lets
    // callers pass FilterPin results straight in, null included.
    const HRESULT hr = out && in ? graph->ConnectDirect(out, in, nullptr) : E_FAIL;
    if (out)
        out->Release();
    if (in)
        in->Release();
    return hr;
}

HRESULT KitChain::ConnectSource()
{
    return ConnectDirect(FilterPin(static_cast<IBaseFilter*>(source), PINDIR_OUTPUT), FilterPin(filter, PINDIR_INPUT));
}

HRESULT KitChain::ConnectOutput(int n, CaptureSink* sink)
{
    if (!sink)
        return E_POINTER;
    return ConnectDirect(FilterPin(filter, PINDIR_OUTPUT, n), FilterPin(static_cast<IBaseFilter*>(sink), PINDIR_INPUT));
}

CaptureSink* KitChain::Line(const PushSourceConfig& sourceConfig, REFCLSID filterClass,
                            const CaptureSinkConfig& sinkConfig)
{
    if (FAILED(Build(sourceConfig, filterClass)))
        return nullptr;
    CaptureSink* sink = AddSink(sinkConfig);
    // The input side is connected first, as a filter may offer output types only once its input
    // type is known.
    if (!sink || FAILED(ConnectSource()) || FAILED(ConnectOutput(0, sink)))
        return nullptr;
    return sink;
}

bool KitChain::RunToEnd(DWORD timeoutMs)
{
    IMediaControl* control = nullptr;
    if (FAILED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control))))
        return false;
    endCode = 0;
    bool ok = SUCCEEDED(control->Run());
    // An abort also ends the wait with S_OK, so the event code must be checked as well.
    if (ok)
        ok = WaitForGraphEnd(graph, &endCode, timeoutMs) == S_OK && endCode == EC_COMPLETE;
    control->Stop();
    control->Release();
    return ok;
}

}  // namespace kit
