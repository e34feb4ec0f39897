/*
 * Puts a class object around a creator function and registers it with COM for as long as the
 * registration object lives. COM calls CreateInstance, which runs the creator and passes out the
 * requested interface of the new object. The factory is reference counted apart from its owner, so
 * it can outlive the registration while somebody still holds it.
 */
#include "ClassRegistration.h"

namespace kit {

class ClassRegistration::Factory : public IClassFactory {
public:
    // The first reference belongs to the ClassRegistration, which gives it up in its destructor.
    explicit Factory(Creator creator) : m_creator(std::move(creator)), m_cRef(1), m_created(0) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory)
            return GetInterface(static_cast<IClassFactory*>(this), ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        LONG ref = InterlockedDecrement(&m_cRef);
        if (ref == 0)
            delete this;
        return static_cast<ULONG>(ref);
    }
    STDMETHODIMP CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // An aggregating caller may ask for IUnknown only, since it needs the inner object's own
        // unknown.
        if (pUnkOuter && riid != IID_IUnknown)
            return E_NOINTERFACE;
        HRESULT hr = S_OK;
        CUnknown* pObj = m_creator(pUnkOuter, &hr);
        if (!pObj)
            return FAILED(hr) ? hr : E_OUTOFMEMORY;
        InterlockedIncrement(&m_created);
        // A CUnknown starts with no references. This temporary one makes the release below delete
        // the object when the query fails; the creation is counted even then.
        pObj->NonDelegatingAddRef();
        hr = pObj->NonDelegatingQueryInterface(riid, ppv);
        pObj->NonDelegatingRelease();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

    long Created() const { return m_created; }

private:
    virtual ~Factory() = default;
    Creator m_creator;
    LONG m_cRef;
    LONG m_created;
};

ClassRegistration::ClassRegistration(const CLSID& clsid, Creator creator)
    : m_pFactory(new Factory(std::move(creator))), m_cookie(0), m_hr(S_OK)
{
    m_hr = CoRegisterClassObject(clsid, m_pFactory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie);
}

ClassRegistration::~ClassRegistration()
{
    if (SUCCEEDED(m_hr))
        CoRevokeClassObject(m_cookie);
    m_pFactory->Release();
}

long ClassRegistration::Created() const
{
    return m_pFactory->Created();
}

}  // namespace kit
