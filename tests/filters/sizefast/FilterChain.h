// Kit source -> a registered filter -> kit sink in a graph of Wine's, for
// the resizers' graph tests; everything is released with the chain.
#pragma once

#include <dshow.h>

#include <CaptureSink.h>
#include <PushSource.h>

// The first pin of a direction on a filter (a reference).
inline IPin* PinOf(IBaseFilter* f, PIN_DIRECTION dir)
{
    IEnumPins* e = nullptr;
    IPin* pin = nullptr;
    if (FAILED(f->EnumPins(&e)))
        return nullptr;
    while (e->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION d;
        pin->QueryDirection(&d);
        if (d == dir)
            break;
        pin->Release();
        pin = nullptr;
    }
    e->Release();
    return pin;
}

struct FilterChain {
    // S_OK when the graph, the three filters and their four pins exist.
    HRESULT Build(const kit::PushSourceConfig& sc, const kit::CaptureSinkConfig& kc, REFCLSID filterClass)
    {
        IBaseFilter* created = nullptr;
        HRESULT hr = CoCreateInstance(filterClass, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                      reinterpret_cast<void**>(&created));
        if (FAILED(hr))
            return hr;
        hr = Build(sc, kc, created);
        created->Release();
        return hr;
    }

    // The same around a filter object the caller made (the chain takes a
    // reference of its own).
    HRESULT Build(const kit::PushSourceConfig& sc, const kit::CaptureSinkConfig& kc, IBaseFilter* object)
    {
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                      reinterpret_cast<void**>(&graph));
        if (FAILED(hr))
            return hr;
        source = kit::PushSource::Create(sc, &hr);
        sink = kit::CaptureSink::Create(kc, &hr);
        if (!source || !sink || !object)
            return E_FAIL;
        filter = object;
        filter->AddRef();
        graph->AddFilter(static_cast<IBaseFilter*>(source), L"Source");
        graph->AddFilter(filter, L"Filter");
        graph->AddFilter(static_cast<IBaseFilter*>(sink), L"Sink");
        sourceOut = PinOf(static_cast<IBaseFilter*>(source), PINDIR_OUTPUT);
        filterIn = PinOf(filter, PINDIR_INPUT);
        filterOut = PinOf(filter, PINDIR_OUTPUT);
        sinkIn = PinOf(static_cast<IBaseFilter*>(sink), PINDIR_INPUT);
        return sourceOut && filterIn && filterOut && sinkIn ? S_OK : E_FAIL;
    }

    // Runs until the sink has n samples, then stops.
    bool RunFor(int n)
    {
        IMediaControl* control = nullptr;
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        const bool ok = SUCCEEDED(control->Run()) && sink->WaitForSamples(n, 10000);
        control->Stop();
        control->Release();
        return ok;
    }

    ~FilterChain()
    {
        for (IUnknown* p :
             {static_cast<IUnknown*>(sourceOut), static_cast<IUnknown*>(filterIn), static_cast<IUnknown*>(filterOut),
              static_cast<IUnknown*>(sinkIn), static_cast<IUnknown*>(filter), static_cast<IUnknown*>(graph)})
            if (p)
                p->Release();
    }

    IGraphBuilder* graph = nullptr;
    kit::PushSource* source = nullptr;  // owned by the graph
    kit::CaptureSink* sink = nullptr;
    IBaseFilter* filter = nullptr;
    IPin* sourceOut = nullptr;
    IPin* filterIn = nullptr;
    IPin* filterOut = nullptr;
    IPin* sinkIn = nullptr;
};
