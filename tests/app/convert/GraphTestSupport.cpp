/*
 * Builds filter graph managers that can be saved to a stream and keeps a record of what the tested
 * code did with them. A wrapper passes the building calls to the real graph and answers the
 * persistence interfaces itself; it is made directly, or by a class factory registered in front of
 * the system's for code that creates its own graph. Saves and message boxes are appended to one
 * global event list, so their relative order can be checked. Constructing a box recorder empties
 * that list, so it has to come before the code under test runs.
 */
#include "OfflineMuxGraphs.h"
#include "GraphTestSupport.h"

#include "GraphWait.h"
#include "TestFiles.h"

namespace graphtest {

std::vector<std::string> g_events;

std::string in(const std::string& name)
{
    return mvxtest::fixturePath("convert", "graphs/in/" + name);
}

std::string out(const std::string& name)
{
    return mvxtest::fixturePath("convert", "graphs/out/" + name);
}

namespace {

void RecordBox(const char* text)
{
    g_events.push_back(std::string("box: ") + (text ? text : ""));
}

// Forwards the builder to Wine's graph; every other interface is the real
// graph's own.
class SavingGraph : public IGraphBuilder, public IPersistStream {
public:
    // Takes over the caller's reference without an AddRef; the last Release gives it back.
    explicit SavingGraph(IGraphBuilder* real) : m_real(real) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // IUnknown has to give the same pointer on every query, so it shares the IGraphBuilder
        // base. An interface that is not listed comes from the real graph with a reference counted
        // there, and a query on it no longer reaches this wrapper.
        if (riid == IID_IUnknown || riid == IID_IFilterGraph || riid == IID_IGraphBuilder)
            *ppv = static_cast<IGraphBuilder*>(this);
        else if (riid == IID_IPersist || riid == IID_IPersistStream)
            *ppv = static_cast<IPersistStream*>(this);
        else
            return m_real->QueryInterface(riid, ppv);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG refs = InterlockedDecrement(&m_refs);
        if (refs == 0) {
            m_real->Release();
            delete this;
        }
        return static_cast<ULONG>(refs);
    }

    STDMETHODIMP AddFilter(IBaseFilter* f, LPCWSTR name) override { return m_real->AddFilter(f, name); }
    STDMETHODIMP RemoveFilter(IBaseFilter* f) override { return m_real->RemoveFilter(f); }
    STDMETHODIMP EnumFilters(IEnumFilters** e) override { return m_real->EnumFilters(e); }
    STDMETHODIMP FindFilterByName(LPCWSTR name, IBaseFilter** f) override { return m_real->FindFilterByName(name, f); }
    STDMETHODIMP ConnectDirect(IPin* o, IPin* i, const AM_MEDIA_TYPE* mt) override
    {
        return m_real->ConnectDirect(o, i, mt);
    }
    STDMETHODIMP Reconnect(IPin* p) override { return m_real->Reconnect(p); }
    STDMETHODIMP Disconnect(IPin* p) override { return m_real->Disconnect(p); }
    STDMETHODIMP SetDefaultSyncSource() override { return m_real->SetDefaultSyncSource(); }
    STDMETHODIMP Connect(IPin* o, IPin* i) override { return m_real->Connect(o, i); }
    STDMETHODIMP Render(IPin* o) override { return m_real->Render(o); }
    STDMETHODIMP RenderFile(LPCWSTR file, LPCWSTR list) override { return m_real->RenderFile(file, list); }
    STDMETHODIMP AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** f) override
    {
        return m_real->AddSourceFilter(file, name, f);
    }
    STDMETHODIMP SetLogFile(DWORD_PTR file) override { return m_real->SetLogFile(file); }
    STDMETHODIMP Abort() override { return m_real->Abort(); }
    STDMETHODIMP ShouldOperationContinue() override { return m_real->ShouldOperationContinue(); }

    STDMETHODIMP GetClassID(CLSID* clsid) override
    {
        *clsid = CLSID_FilterGraph;
        return S_OK;
    }
    // S_OK means changed and S_FALSE unchanged, so a caller that asks first will still save.
    STDMETHODIMP IsDirty() override { return S_OK; }
    STDMETHODIMP Load(IStream*) override { return E_NOTIMPL; }
    STDMETHODIMP Save(IStream* stream, BOOL) override
    {
        g_events.push_back("save");
        const char marker[] = "graph";
        ULONG written = 0;
        // sizeof counts the closing zero, so six bytes go out, within the 16 that GetSizeMax
        // promises.
        return stream->Write(marker, sizeof marker, &written);
    }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override
    {
        size->QuadPart = 16;
        return S_OK;
    }

private:
    virtual ~SavingGraph() = default;
    IGraphBuilder* m_real;
    volatile LONG m_refs = 1;
};

// Hands out saving graphs over the graph managers of the factory that was
// registered before it.
class SavingGraphFactory : public IClassFactory {
public:
    explicit SavingGraphFactory(IClassFactory* real) : m_real(real) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid != IID_IUnknown && riid != IID_IClassFactory)
            return *ppv = nullptr, E_NOINTERFACE;
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG refs = InterlockedDecrement(&m_refs);
        if (refs == 0) {
            m_real->Release();
            delete this;
        }
        return static_cast<ULONG>(refs);
    }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        IGraphBuilder* real = nullptr;
        HRESULT hr = m_real->CreateInstance(nullptr, IID_IGraphBuilder, reinterpret_cast<void**>(&real));
        if (FAILED(hr))
            return hr;
        // The wrapper now owns the real graph's reference. If the query fails, the Release after
        // it drops the last reference and frees both.
        IGraphBuilder* saving = new SavingGraph(real);
        hr = saving->QueryInterface(riid, ppv);
        saving->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    virtual ~SavingGraphFactory() = default;
    IClassFactory* m_real;
    volatile LONG m_refs = 1;
};

}  // namespace

SavingGraphRegistration::SavingGraphRegistration()
{
    // The real factory has to be fetched before ours is registered; afterwards the same lookup
    // could return ours, which would then call itself. COM must already be initialised.
    IClassFactory* real = nullptr;
    if (FAILED(CoGetClassObject(CLSID_FilterGraph, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(&real))))
        return;
    SavingGraphFactory* factory = new SavingGraphFactory(real);
    if (FAILED(CoRegisterClassObject(CLSID_FilterGraph, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                     &m_cookie)))
        m_cookie = 0;
    // A successful registration holds its own reference. After a failed one this frees our factory
    // and gives back the real one.
    factory->Release();
}

SavingGraphRegistration::~SavingGraphRegistration()
{
    // Has to run before the thread's CoUninitialize, so a ComScope belongs above the registration.
    if (m_cookie)
        CoRevokeClassObject(m_cookie);
}

BoxRecorder::BoxRecorder()
{
    g_events.clear();
    SetMuxBoxFunction(RecordBox);
}

BoxRecorder::~BoxRecorder()
{
    // A function installed before this recorder is not restored, so recorders must not overlap.
    // The events stay readable afterwards.
    SetMuxBoxFunction(nullptr);
}

std::vector<std::string> BoxRecorder::Boxes() const
{
    std::vector<std::string> boxes;
    // rfind with position 0 can match at the start only. "box: No file" yields "No file", and
    // "save" is passed over.
    for (const std::string& e : g_events)
        if (e.rfind("box: ", 0) == 0)
            boxes.push_back(e.substr(5));
    return boxes;
}

IUnknown* CreateSavingGraph()
{
    IGraphBuilder* real = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&real))))
        return nullptr;
    // Both base classes carry an IUnknown, so the cast names the one QueryInterface also returns.
    return static_cast<IGraphBuilder*>(new SavingGraph(real));
}

long WaitForEnd(IUnknown* graph, DWORD timeoutMs)
{
    long code = 0;
    return SUCCEEDED(kit::WaitForGraphEnd(graph, &code, timeoutMs)) ? code : 0;
}

bool SameBytes(const std::string& a, const std::string& b)
{
    const std::vector<std::uint8_t> x = mvxtest::readWholeFile(a);
    // Two empty files count as different, so outputs that both came out empty do not pass as a
    // match.
    return !x.empty() && x == mvxtest::readWholeFile(b);
}

}  // namespace graphtest
