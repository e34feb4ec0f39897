/*
 * Implements a device moniker on top of a bag of named VARIANTs. Values go in through Write, which
 * stores deep copies under the bag's lock, and come out through Read, which can convert them. The
 * moniker holds a reference on its bag and consults it at each bind: BindToObject reads the class
 * id there and asks COM for the object, while BindToStorage passes out the bag itself. Both
 * classes start with one reference for the creator and count themselves among the kit's live
 * objects.
 */
#include "FakeMoniker.h"

#include <cstring>

namespace kit {

PropertyBag::PropertyBag() : m_cRef(1)
{
    CountConstruction();
}

PropertyBag::~PropertyBag()
{
    // The map doesn't know that a VARIANT may own memory, such as a BSTR, so each one is cleared
    // by hand.
    for (auto& kv : m_values)
        VariantClear(&kv.second);
    CountDestruction();
}

PropertyBag* PropertyBag::Create()
{
    return new (std::nothrow) PropertyBag();
}

STDMETHODIMP PropertyBag::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPropertyBag)
        return GetInterface(static_cast<IPropertyBag*>(this), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) PropertyBag::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) PropertyBag::Release()
{
    LONG ref = InterlockedDecrement(&m_cRef);
    if (ref == 0)
        delete this;
    return static_cast<ULONG>(ref);
}

STDMETHODIMP PropertyBag::Read(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog*)
{
    if (!pszPropName || !pVar)
        return E_POINTER;
    CAutoLock lock(&m_lock);
    auto it = m_values.find(pszPropName);
    if (it == m_values.end())
        return E_INVALIDARG;
    // The requested type has to be taken before VariantInit resets it. VT_EMPTY asks for the
    // stored type; with VT_BSTR, a stored VT_I4 of 5 comes back as the string "5".
    VARTYPE wanted = V_VT(pVar);
    if (wanted == VT_EMPTY)
        return VariantCopy(pVar, &it->second);
    VariantInit(pVar);
    return VariantChangeType(pVar, &it->second, 0, wanted);
}

STDMETHODIMP PropertyBag::Write(LPCOLESTR pszPropName, VARIANT* pVar)
{
    if (!pszPropName || !pVar)
        return E_POINTER;
    // Copying before the lock and before the slot is touched means a failed copy leaves the old
    // value in place.
    VARIANT copy;
    VariantInit(&copy);
    HRESULT hr = VariantCopy(&copy, pVar);
    if (FAILED(hr))
        return hr;
    CAutoLock lock(&m_lock);
    // A new name gets a zeroed VARIANT, which is VT_EMPTY, so clearing it does nothing; for a
    // known name the clear frees the previous value.
    VARIANT& slot = m_values[pszPropName];
    VariantClear(&slot);
    // This plain assignment moves ownership into the map, so the local copy must not be cleared.
    slot = copy;
    return S_OK;
}

HRESULT PropertyBag::WriteString(LPCOLESTR name, LPCOLESTR value)
{
    VARIANT v;
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = SysAllocString(value);
    if (!V_BSTR(&v))
        return E_OUTOFMEMORY;
    HRESULT hr = Write(name, &v);
    // Write stored its own copy, so this string is freed whether or not it succeeded.
    VariantClear(&v);
    return hr;
}

HRESULT PropertyBag::WriteInt(LPCOLESTR name, LONG value)
{
    VARIANT v;
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    return Write(name, &v);
}

// ---------------------------------------------------------------------------

FakeMoniker::FakeMoniker(PropertyBag* pBag, LPCOLESTR displayName)
    : m_cRef(1), m_pBag(pBag), m_name(displayName ? displayName : L""), m_binds(0)
{
    m_pBag->AddRef();
    CountConstruction();
}

FakeMoniker::~FakeMoniker()
{
    m_pBag->Release();
    CountDestruction();
}

FakeMoniker* FakeMoniker::Create(PropertyBag* pBag, LPCOLESTR displayName)
{
    if (!pBag)
        return nullptr;
    return new (std::nothrow) FakeMoniker(pBag, displayName);
}

STDMETHODIMP FakeMoniker::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // IMoniker derives from the other three in a single line, so one pointer serves all four ids.
    if (riid == IID_IUnknown || riid == IID_IPersist || riid == IID_IPersistStream || riid == IID_IMoniker)
        return GetInterface(static_cast<IMoniker*>(this), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) FakeMoniker::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) FakeMoniker::Release()
{
    LONG ref = InterlockedDecrement(&m_cRef);
    if (ref == 0)
        delete this;
    return static_cast<ULONG>(ref);
}

STDMETHODIMP FakeMoniker::GetClassID(CLSID* pClassID)
{
    if (!pClassID)
        return E_POINTER;
    *pClassID = GUID_NULL;
    return S_OK;
}

STDMETHODIMP FakeMoniker::BindToObject(IBindCtx*, IMoniker*, REFIID riidResult, void** ppvResult)
{
    if (!ppvResult)
        return E_POINTER;
    *ppvResult = nullptr;
    VARIANT v;
    VariantInit(&v);
    // Presetting the type makes Read return a string or fail.
    V_VT(&v) = VT_BSTR;
    HRESULT hr = m_pBag->Read(L"CLSID", &v, nullptr);
    if (FAILED(hr))
        return MK_E_NOOBJECT;
    CLSID clsid;
    hr = CLSIDFromString(V_BSTR(&v), &clsid);
    VariantClear(&v);
    if (FAILED(hr))
        return MK_E_NOOBJECT;
    // Counts attempts that got as far as a valid class id, even if the creation below fails.
    InterlockedIncrement(&m_binds);
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, riidResult, ppvResult);
}

STDMETHODIMP FakeMoniker::BindToStorage(IBindCtx*, IMoniker*, REFIID riid, void** ppvObj)
{
    if (!ppvObj)
        return E_POINTER;
    if (riid != IID_IPropertyBag) {
        *ppvObj = nullptr;
        return E_NOINTERFACE;
    }
    return m_pBag->QueryInterface(riid, ppvObj);
}

STDMETHODIMP FakeMoniker::Enum(BOOL, IEnumMoniker** ppenum)
{
    if (!ppenum)
        return E_POINTER;
    *ppenum = nullptr;
    return S_OK;
}

STDMETHODIMP FakeMoniker::IsEqual(IMoniker* pmkOtherMoniker)
{
    // Identity decides: two monikers with the same bag and name are still unequal.
    return pmkOtherMoniker == static_cast<IMoniker*>(this) ? S_OK : S_FALSE;
}

STDMETHODIMP FakeMoniker::Hash(DWORD* pdwHash)
{
    if (!pdwHash)
        return E_POINTER;
    // Wraps modulo 2^32 on long names. For "ab" it gives 97 * 31 + 98 = 3105.
    DWORD h = 0;
    for (wchar_t c : m_name)
        h = h * 31 + c;
    *pdwHash = h;
    return S_OK;
}

STDMETHODIMP FakeMoniker::GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* ppszDisplayName)
{
    if (!ppszDisplayName)
        return E_POINTER;
    // Includes the terminator. The caller frees the string with CoTaskMemFree, hence the COM
    // allocator.
    size_t bytes = (m_name.size() + 1) * sizeof(WCHAR);
    *ppszDisplayName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!*ppszDisplayName)
        return E_OUTOFMEMORY;
    memcpy(*ppszDisplayName, m_name.c_str(), bytes);
    return S_OK;
}

STDMETHODIMP FakeMoniker::IsSystemMoniker(DWORD* pdwMksys)
{
    if (!pdwMksys)
        return E_POINTER;
    *pdwMksys = MKSYS_NONE;
    return S_FALSE;
}

}  // namespace kit
