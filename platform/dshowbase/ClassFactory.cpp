/*
 * Serves one factory template as a COM class object. CreateInstance passes its template to the
 * static CreateFromTemplate, which builds the object, checks the reported result and queries for
 * the requested interface. The factory counts its own references, while LockServer changes a count
 * shared by the whole module.
 */
#include "ClassFactory.h"
#include "ComGuard.h"

// The count starts at 0, so whoever creates the factory must take a reference, for instance
// through QueryInterface.
CClassFactory::CClassFactory(const CFactoryTemplate* pTemplate)
    : CBaseObject(NAME("Class factory")), m_pTemplate(pTemplate), m_cRef(0)
{}

STDMETHODIMP CClassFactory::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory)
        return GetInterface(static_cast<IClassFactory*>(this), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CClassFactory::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CClassFactory::Release()
{
    LONG ref = InterlockedDecrement(&m_cRef);
    if (ref == 0)
        delete this;
    return static_cast<ULONG>(ref);
}

HRESULT CClassFactory::CreateFromTemplate(const CFactoryTemplate* pTemplate, LPUNKNOWN pUnkOuter, REFIID riid,
                                          void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // An aggregating object must ask for the inner IUnknown.
    if (pUnkOuter && riid != IID_IUnknown)
        return E_NOINTERFACE;

    // Declared outside the lambda and captured by reference, so an object returned along with a
    // failure code can still be deleted below.
    CUnknown* pObj = nullptr;
    HRESULT hr = GuardCom("CreateInstance", [&] {
        HRESULT created = S_OK;
        pObj = pTemplate->CreateInstance(pUnkOuter, &created);
        return created;
    });
    // A creation function that returns null but reports success is turned into E_OUTOFMEMORY, so
    // the caller never gets S_OK without an object.
    if (!pObj)
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    if (FAILED(hr)) {
        delete pObj;
        return hr;
    }
    // The new object has no references yet: hold one across the query so
    // that a refused interface deletes it.
    pObj->NonDelegatingAddRef();
    hr = pObj->NonDelegatingQueryInterface(riid, ppv);
    // Without an outer object, a successful query takes the count from 1 to 2 and this brings it
    // to 1, the caller's reference.
    pObj->NonDelegatingRelease();
    return hr;
}

STDMETHODIMP CClassFactory::CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void** pv)
{
    return CreateFromTemplate(m_pTemplate, pUnkOuter, riid, pv);
}

STDMETHODIMP CClassFactory::LockServer(BOOL fLock)
{
    LockServerCount(fLock);
    return S_OK;
}
