/*
 * Builds and tears down the filters that play a timeline. ConnectFrontEnd needs a timeline set
 * beforehand and makes one source filter per group; RenderOutputPins needs those sources and adds
 * what lies downstream. The two lists m_sources and m_built hold a reference to each filter the
 * engine must remove later, and RemoveBuilt empties both. The graph outlives a teardown and is
 * used again by the next ConnectFrontEnd.
 */
#include "RenderEngine.h"

#include <DebugTrace.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// The filters now in the graph, each referenced.
std::vector<IBaseFilter*> FiltersOf(IGraphBuilder* graph)
{
    // Next hands over a reference with each filter, which the caller must release. If the
    // enumeration fails the list is empty.
    std::vector<IBaseFilter*> out;
    IEnumFilters* e = nullptr;
    if (FAILED(graph->EnumFilters(&e)) || !e)
        return out;
    IBaseFilter* f = nullptr;
    while (e->Next(1, &f, nullptr) == S_OK)
        out.push_back(f);
    e->Release();
    return out;
}

void ReleaseAll(std::vector<IBaseFilter*>& filters)
{
    for (IBaseFilter* f : filters)
        f->Release();
    // Cleared so that a second call cannot release the same filters again.
    filters.clear();
}

}  // namespace

RenderEngine::RenderEngine(LPUNKNOWN outer, bool smart)
    : CUnknown(smart ? "Smart render engine" : "Render engine", outer), m_smart(smart)
{}

RenderEngine::~RenderEngine()
{
    // Has to run while m_graph is still held, since the filters are removed through it.
    ScrapIt();
    if (m_graph)
        m_graph->Release();
    if (m_timeline)
        m_timeline->Release();
}

STDMETHODIMP RenderEngine::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IRenderEngine)
        return GetInterface(static_cast<IRenderEngine*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT RenderEngine::SetTimelineObject(IAMTimeline* timeline)
{
    // Setting the same timeline again keeps the filters already built; any other one, null
    // included, scraps them.
    if (timeline == m_timeline)
        return S_OK;
    ScrapIt();
    if (timeline)
        timeline->AddRef();
    if (m_timeline)
        m_timeline->Release();
    m_timeline = timeline;
    return S_OK;
}

HRESULT RenderEngine::GetTimelineObject(IAMTimeline** timeline)
{
    if (!timeline)
        return E_POINTER;
    *timeline = m_timeline;
    if (m_timeline)
        m_timeline->AddRef();
    return S_OK;
}

HRESULT RenderEngine::EnsureGraph()
{
    // A graph given through SetFilterGraph is kept; the engine creates its own only when there is
    // none.
    if (m_graph)
        return S_OK;
    return CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                            reinterpret_cast<void**>(&m_graph));
}

HRESULT RenderEngine::GetFilterGraph(IGraphBuilder** graph)
{
    if (!graph)
        return E_POINTER;
    *graph = m_graph;
    // S_FALSE passes SUCCEEDED, so callers must check the pointer as well. No graph is created
    // here.
    if (!m_graph)
        return S_FALSE;
    m_graph->AddRef();
    return S_OK;
}

HRESULT RenderEngine::SetFilterGraph(IGraphBuilder* graph)
{
    // Only before the front end stands: what is built lives in one graph.
    if (!m_sources.empty())
        return E_UNEXPECTED;
    // The new reference is taken before the old one is dropped, so passing the current graph again
    // does not destroy it. Null makes the next ConnectFrontEnd create a graph.
    if (graph)
        graph->AddRef();
    if (m_graph)
        m_graph->Release();
    m_graph = graph;
    return S_OK;
}

HRESULT RenderEngine::GetGroupOutputPin(LONG group, IPin** pin)
{
    if (!pin)
        return E_POINTER;
    *pin = nullptr;
    // Before ConnectFrontEnd the list is empty, so every index is refused.
    if (group < 0 || static_cast<size_t>(group) >= m_sources.size())
        return E_INVALIDARG;
    *pin = static_cast<TimelineSourceFilter*>(m_sources[group])->Pin();
    (*pin)->AddRef();
    return S_OK;
}

void RenderEngine::RemoveBuilt()
{
    // Stopped first, so that no filter is streaming while it is taken out.
    if (m_graph) {
        IMediaControl* control = nullptr;
        if (SUCCEEDED(m_graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)))) {
            control->Stop();
            control->Release();
        }
        for (IBaseFilter* f : m_built)
            m_graph->RemoveFilter(f);
        for (IBaseFilter* f : m_sources)
            m_graph->RemoveFilter(f);
    }
    // Gives back the engine's own references, which are separate from those the graph held.
    ReleaseAll(m_built);
    ReleaseAll(m_sources);
}

HRESULT RenderEngine::ScrapIt()
{
    RemoveBuilt();
    return S_OK;
}

HRESULT RenderEngine::ConnectFrontEnd()
{
    // The groups are read through the Timeline class, not the interface. Without one the call ends
    // before anything already built is touched.
    Timeline* timeline = Timeline::From(m_timeline);
    if (!timeline)
        return E_UNEXPECTED;
    HRESULT hr = EnsureGraph();
    if (FAILED(hr))
        return hr;
    // A repeated call rebuilds from scratch. The earlier filters are gone even if a later step
    // fails.
    RemoveBuilt();
    REFERENCE_TIME duration = 0;
    m_timeline->GetDuration(&duration);
    // Filters gather here and reach m_sources only when all are in the graph, so after a failure
    // m_sources stays empty and SetFilterGraph is still allowed.
    std::vector<IBaseFilter*> built;
    for (TimelineNode* group : timeline->Groups()) {
        std::unique_ptr<GroupPlan> plan(new GroupPlan);
        std::string error;
        if (!plan->Build(group, duration, m_smart, error)) {
            DbgLog((LOG_ERROR, 0, "Render engine: source %s", error.c_str()));
            OutputDebugStringA(("Render engine: source " + error + "\n").c_str());
            ReleaseAll(built);
            return VFW_E_NOT_FOUND;
        }
        // A smart plan keeps the recompress type as given: completing it would mark the samples as
        // not temporally compressed and size them as raw pictures.
        if (!plan->smart)
            CompleteGroupType(*plan);
        HRESULT hrFilter = S_OK;
        auto* filter = new (std::nothrow) TimelineSourceFilter(std::move(plan), &hrFilter);
        if (!filter) {
            ReleaseAll(built);
            return E_OUTOFMEMORY;
        }
        // This reference is the one the list owns and ReleaseAll gives back. On a failed
        // construction the release below destroys the filter, and the plan with it.
        filter->NonDelegatingAddRef();
        if (FAILED(hrFilter)) {
            filter->NonDelegatingRelease();
            ReleaseAll(built);
            return hrFilter;
        }
        built.push_back(filter);
    }
    for (size_t i = 0; i < built.size(); i++) {
        const std::wstring name = L"Group " + std::to_wstring(i);
        hr = m_graph->AddFilter(built[i], name.c_str());
        if (FAILED(hr)) {
            // Undoes only what was added: if filter 2 fails, 0 and 1 are removed.
            for (size_t j = 0; j < i; j++)
                m_graph->RemoveFilter(built[j]);
            ReleaseAll(built);
            return hr;
        }
    }
    // The references pass to m_sources with the pointers, so built is not released here.
    m_sources = built;
    return S_OK;
}

HRESULT RenderEngine::RenderOutputPins()
{
    if (!m_graph || m_sources.empty())
        return E_UNEXPECTED;
    // The references in this snapshot keep the filters alive, so no new filter can reuse an old
    // address and be mistaken for an old one in the comparison below.
    std::vector<IBaseFilter*> before = FiltersOf(m_graph);
    HRESULT first = S_OK;
    for (IBaseFilter* source : m_sources) {
        TimelinePin* pin = static_cast<TimelineSourceFilter*>(source)->Pin();
        IPin* connected = nullptr;
        // Pins already connected are skipped, so a repeated call works only on those still open.
        if (SUCCEEDED(pin->ConnectedTo(&connected)) && connected) {
            connected->Release();
            continue;
        }
        // Starts as a failure so that audio, which skips the block below, goes straight to Render.
        HRESULT hr = E_FAIL;
        CMediaType mt;
        pin->GetMediaType(0, &mt);
        if (mt.majortype == MEDIATYPE_Video) {
            // The GDI renderer first: it needs no Direct3D.
            IBaseFilter* renderer = nullptr;
            if (SUCCEEDED(CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                           reinterpret_cast<void**>(&renderer)))) {
                if (SUCCEEDED(m_graph->AddFilter(renderer, L"Video Renderer"))) {
                    IEnumPins* pins = nullptr;
                    IPin* input = nullptr;
                    if (SUCCEEDED(renderer->EnumPins(&pins)) && pins) {
                        pins->Next(1, &input, nullptr);
                        pins->Release();
                    }
                    if (input) {
                        hr = m_graph->Connect(pin, input);
                        input->Release();
                    }
                    // A renderer that did not connect must leave the graph, or it would stay there
                    // unused and be collected into m_built.
                    if (FAILED(hr))
                        m_graph->RemoveFilter(renderer);
                }
                // Drops only the local reference; a renderer that stays is kept alive by the
                // graph.
                renderer->Release();
            }
        }
        // The fallback for video and the normal way for audio: the graph picks the filters itself.
        if (FAILED(hr))
            hr = m_graph->Render(pin);
        // One failing group does not stop the others; the first error is the one returned.
        if (FAILED(hr) && SUCCEEDED(first))
            first = hr;
    }
    // Whatever came into the graph now is ours to take out again.
    for (IBaseFilter* f : FiltersOf(m_graph)) {
        // A new filter's reference moves into m_built. Those of earlier calls are in the snapshot,
        // so they are not listed twice.
        if (std::find(before.begin(), before.end(), f) == before.end())
            m_built.push_back(f);
        else
            f->Release();
    }
    ReleaseAll(before);
    return first;
}

HRESULT RenderEngine::GetVendorString(BSTR* vendor)
{
    if (!vendor)
        return E_POINTER;
    *vendor = SysAllocString(L"Morvantix");
    // The string belongs to the caller, who frees it with SysFreeString.
    return S_OK;
}

HRESULT RenderEngine::GetCaps(LONG, LONG* value)
{
    if (!value)
        return E_POINTER;
    *value = 0;
    // Every index reports 0.
    return S_OK;
}

CUnknown* WINAPI CreateRenderEngine(LPUNKNOWN outer, HRESULT* phr)
{
    // phr is written only when the allocation fails.
    auto* e = new (std::nothrow) RenderEngine(outer, false);
    if (!e && phr)
        *phr = E_OUTOFMEMORY;
    return e;
}

CUnknown* WINAPI CreateSmartRenderEngine(LPUNKNOWN outer, HRESULT* phr)
{
    // Differs from the plain engine only in the flag, which ConnectFrontEnd passes to
    // GroupPlan::Build.
    auto* e = new (std::nothrow) RenderEngine(outer, true);
    if (!e && phr)
        *phr = E_OUTOFMEMORY;
    return e;
}
