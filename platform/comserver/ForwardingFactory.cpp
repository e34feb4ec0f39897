/*
 * Serves class ids by creating objects of other classes. GetForwardingFactory looks the requested
 * id up in the caller's table and returns a factory bound to that entry's target, whose
 * CreateInstance asks COM for the target in-process. Two process-wide counters, one of living
 * factories and one of server locks, feed CanUnloadNow.
 */
#include "ForwardingFactory.h"

#include <new>

namespace comserver {

namespace {

// Both counters change through interlocked calls, since factories may be used from several
// threads. Objects a factory creates are not counted here; they belong to the target's server.
volatile LONG g_liveFactories = 0;
volatile LONG g_locks = 0;

class ForwardingFactory : public IClassFactory {
public:
    explicit ForwardingFactory(const CLSID& target) : m_target(target) { InterlockedIncrement(&g_liveFactories); }
    virtual ~ForwardingFactory() { InterlockedDecrement(&g_liveFactories); }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG refs = InterlockedDecrement(&m_refs);
        if (refs == 0)
            delete this;
        // The count comes from the local copy, because the object may already be deleted.
        return static_cast<ULONG>(refs);
    }

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // COM's aggregation rule: an outer object must ask for the inner one's IUnknown first, so
        // any other interface is refused.
        if (outer && riid != IID_IUnknown)
            return CLASS_E_NOAGGREGATION;
        // The target's own server does the work; its absence reads as ours.
        const HRESULT hr = CoCreateInstance(m_target, outer, CLSCTX_INPROC_SERVER, riid, ppv);
        return hr == REGDB_E_CLASSNOTREG ? CLASS_E_CLASSNOTAVAILABLE : hr;
    }
    STDMETHODIMP LockServer(BOOL lock) override
    {
        if (lock)
            InterlockedIncrement(&g_locks);
        else
            InterlockedDecrement(&g_locks);
        return S_OK;
    }

private:
    const CLSID m_target;
    // Starts at 1, the creator's own reference, which GetForwardingFactory gives up once it has
    // queried the interface.
    volatile LONG m_refs = 1;
};

}  // namespace

HRESULT GetForwardingFactory(const ForwardedClass* table, int count, REFCLSID clsid, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // The first matching entry wins; an empty table or an unknown id falls through to
    // CLASS_E_CLASSNOTAVAILABLE.
    for (int i = 0; i < count; ++i) {
        if (*table[i].clsid != clsid)
            continue;
        ForwardingFactory* factory = new (std::nothrow) ForwardingFactory(*table[i].target);
        if (!factory)
            return E_OUTOFMEMORY;
        const HRESULT hr = factory->QueryInterface(riid, ppv);
        // On success the query raised the count from 1 to 2 and this leaves the caller's 1. For an
        // unsupported interface it drops from 1 to 0 and the factory deletes itself.
        factory->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CanUnloadNow()
{
    // One living factory or one outstanding lock is enough to keep the module loaded.
    return (g_liveFactories == 0 && g_locks == 0) ? S_OK : S_FALSE;
}

}  // namespace comserver
