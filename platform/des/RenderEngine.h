// The render engine: turns a timeline into a filter graph. ConnectFrontEnd
// puts one group source filter per timeline group into the engine's graph
// (its own, or one given with SetFilterGraph); RenderOutputPins connects
// their pins to renderers; ScrapIt takes out and releases what it built.
// The smart engine is the same engine, except that a video group with a
// recompress type delivers its sources' own compressed samples.
#pragma once

#include "Timeline.h"
#include "TimelineSource.h"

#include <DShowBase.h>

#include <vector>

// {64D8A8E0-80A2-11D2-8CF3-00A0C9441E20} and {498B0949-BBE9-4072-98BE-6CCAEB79DC6F}
class RenderEngine : public CUnknown, public IRenderEngine {
public:
    RenderEngine(LPUNKNOWN outer, bool smart);
    ~RenderEngine() override;
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT STDMETHODCALLTYPE SetTimelineObject(IAMTimeline * pTimeline) override;
    HRESULT STDMETHODCALLTYPE GetTimelineObject(IAMTimeline * *ppTimeline) override;
    HRESULT STDMETHODCALLTYPE GetFilterGraph(IGraphBuilder * *ppFG) override;
    HRESULT STDMETHODCALLTYPE SetFilterGraph(IGraphBuilder * pFG) override;
    HRESULT STDMETHODCALLTYPE SetInterestRange(REFERENCE_TIME, REFERENCE_TIME) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetInterestRange2(REFTIME, REFTIME) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetRenderRange(REFERENCE_TIME, REFERENCE_TIME) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetRenderRange2(REFTIME, REFTIME) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetGroupOutputPin(LONG group, IPin * *ppRenderPin) override;
    HRESULT STDMETHODCALLTYPE ScrapIt() override;
    HRESULT STDMETHODCALLTYPE RenderOutputPins() override;
    HRESULT STDMETHODCALLTYPE GetVendorString(BSTR * pVendorID) override;
    HRESULT STDMETHODCALLTYPE ConnectFrontEnd() override;
    HRESULT STDMETHODCALLTYPE SetSourceConnectCallback(IGrfCache *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDynamicReconnectLevel(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DoSmartRecompression() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UseInSmartRecompressionGraph() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSourceNameValidation(BSTR, IMediaLocator *, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Commit() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Decommit() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCaps(LONG index, LONG * pReturn) override;

private:
    HRESULT EnsureGraph();
    // Removes from the graph and releases every filter this engine put in.
    void RemoveBuilt();

    bool m_smart;
    IAMTimeline* m_timeline = nullptr;
    IGraphBuilder* m_graph = nullptr;
    std::vector<IBaseFilter*> m_sources;  // one per group, in group order
    std::vector<IBaseFilter*> m_built;    // renderers RenderOutputPins added
};

// The factory functions of the module's class table.
CUnknown* WINAPI CreateRenderEngine(LPUNKNOWN outer, HRESULT* phr);
CUnknown* WINAPI CreateSmartRenderEngine(LPUNKNOWN outer, HRESULT* phr);
