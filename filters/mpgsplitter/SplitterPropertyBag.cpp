/*
 * Stores string properties and serves them through three interfaces: a batch one, a single-value
 * one and the splitter's own. Writes from all of them end in SetStringProperty, which keeps the
 * key and value arrays in step; reads locate the key with Find and hand out fresh BSTR copies that
 * the caller frees. The interfaces differ in how they report a missing or empty value, so a change
 * to one read path does not carry over to the others.
 */
#include "SplitterBags.h"

#include <new>

namespace {

// An empty string still gives a real zero-length BSTR, so a null result means that memory ran out.
BSTR NewBstr(const std::wstring& s)
{
    return SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
}

}  // namespace

HRESULT SplitterPropertyBag::QueryBagInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // The two base classes are separate subobjects with their own method tables, so each interface
    // identifier must get the pointer cast to its own base.
    if (riid == IID_ISplitterPropertyBag || riid == IID_IPropertyBag2)
        *ppv = static_cast<ISplitterPropertyBag*>(this);
    else if (riid == IID_IPropertyBag)
        *ppv = static_cast<IPropertyBag*>(this);
    else
        return E_NOINTERFACE;
    m_owner->AddRef();
    return S_OK;
}

// Linear and case-sensitive. key must not be null, because comparing a std::wstring with a null
// pointer is undefined; the callers check it beforehand.
int SplitterPropertyBag::Find(LPCWSTR key) const
{
    for (size_t i = 0; i < m_keys.GetCount(); ++i)
        if (m_keys[i] == key)
            return static_cast<int>(i);
    return -1;
}

STDMETHODIMP SplitterPropertyBag::Read(ULONG count, PROPBAG2* bags, IErrorLog*, VARIANT* values, HRESULT* results)
{
    if (!bags || !values || !results)
        return E_POINTER;
    for (ULONG i = 0; i < count; ++i) {
        // A missing name or unknown key is no error here: the value comes back as an empty string,
        // where the single-value Read returns E_FAIL.
        const int at = bags[i].pstrName ? Find(bags[i].pstrName) : -1;
        // Frees what the caller left in the VARIANT, which must therefore have been initialised.
        VariantClear(&values[i]);
        BSTR s = at >= 0 ? NewBstr(m_values[at]) : SysAllocString(L"");
        if (s) {
            values[i].vt = VT_BSTR;
            values[i].bstrVal = s;
        } else {
            values[i].vt = VT_ERROR;
            values[i].scode = E_OUTOFMEMORY;
        }
        results[i] = S_OK;
    }
    return S_OK;
}

STDMETHODIMP SplitterPropertyBag::Write(ULONG count, PROPBAG2* bags, VARIANT* values)
{
    if (!bags || !values)
        return E_POINTER;
    // Each pair goes through SetVariantProperty, so only VT_BSTR values are stored.
    for (ULONG i = 0; i < count; ++i)
        SetVariantProperty(bags[i].pstrName, &values[i]);
    return S_OK;
}

STDMETHODIMP SplitterPropertyBag::CountProperties(ULONG* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<ULONG>(m_keys.GetCount());
    return S_OK;
}

STDMETHODIMP SplitterPropertyBag::GetPropertyInfo(ULONG first, ULONG count, PROPBAG2* bags, ULONG* returned)
{
    if (!bags || !returned)
        return E_POINTER;
    // Copies the keys that exist from `first` on; *returned tells how many.
    for (ULONG i = 0; i < count && first + i < m_keys.GetCount(); ++i) {
        const std::wstring& key = m_keys[first + i];
        // Room for the terminator is included: a two-character key takes (2 + 1) * 2 = 6 bytes
        // with Windows' 16-bit wchar_t.
        const size_t bytes = (key.size() + 1) * sizeof(wchar_t);
        LPOLESTR name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        if (!name) {
            // Nothing half-returned: the names copied by this call go again.
            for (ULONG j = 0; j < i; ++j) {
                CoTaskMemFree(bags[j].pstrName);
                bags[j].pstrName = nullptr;
            }
            *returned -= i;
            return E_FAIL;
        }
        memcpy(name, key.c_str(), bytes);
        // The block now belongs to the caller, who releases it with CoTaskMemFree.
        bags[i].pstrName = name;
        ++*returned;
    }
    return S_OK;
}

STDMETHODIMP SplitterPropertyBag::LoadObject(LPCOLESTR, DWORD, IUnknown*, IErrorLog*)
{
    return E_NOTIMPL;
}

STDMETHODIMP SplitterPropertyBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog*)
{
    if (!value)
        return E_POINTER;
    // Only an empty VARIANT is accepted, so no value the caller still holds is overwritten and
    // leaked.
    if (value->vt != VT_EMPTY)
        return E_INVALIDARG;
    const int at = name ? Find(name) : -1;
    // A stored empty string counts as absent here, while GetStringProperty returns it with S_OK.
    if (at < 0 || m_values[at].empty())
        return E_FAIL;
    BSTR s = NewBstr(m_values[at]);
    if (!s)
        return E_OUTOFMEMORY;
    value->vt = VT_BSTR;
    value->bstrVal = s;
    return S_OK;
}

STDMETHODIMP SplitterPropertyBag::Write(LPCOLESTR name, VARIANT* value)
{
    return SetVariantProperty(name, value);
}

STDMETHODIMP SplitterPropertyBag::SetVariantProperty(LPCWSTR key, VARIANT* value)
{
    if (!key || !value)
        return E_POINTER;
    if (value->vt != VT_BSTR)
        return E_INVALIDARG;
    // By COM convention a null BSTR is an empty string, so it is stored as one.
    return SetStringProperty(key, value->bstrVal ? value->bstrVal : L"");
}

STDMETHODIMP SplitterPropertyBag::SetStringProperty(LPCWSTR key, LPCWSTR value)
{
    if (!key || !value)
        return E_POINTER;
    try {
        const int at = Find(key);
        if (at >= 0 && !m_values[at].empty()) {
            m_values[at] = value;
            return S_OK;
        }
        // Both strings are built before either array grows, so an allocation that throws here
        // leaves the pair of arrays as it was.
        std::wstring k(key), v(value);
        if (m_keys.Add(std::move(k)) == CAtlArray<std::wstring>::InvalidIndex)
            return E_OUTOFMEMORY;
        if (m_values.Add(std::move(v)) == CAtlArray<std::wstring>::InvalidIndex) {
            // Takes the key back out; a key without a value would shift the pairing of later
            // entries.
            m_keys.RemoveAt(m_keys.GetCount() - 1);
            return E_OUTOFMEMORY;
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

STDMETHODIMP SplitterPropertyBag::GetStringProperty(LPCWSTR key, BSTR* value)
{
    if (!key || !value)
        return E_POINTER;
    const int at = Find(key);
    if (at < 0)
        return E_FAIL;
    *value = NewBstr(m_values[at]);
    return *value ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP SplitterPropertyBag::RemoveAllProperties()
{
    m_keys.RemoveAll();
    m_values.RemoveAll();
    return S_OK;
}

STDMETHODIMP SplitterPropertyBag::RemoveProperty(LPCWSTR key)
{
    if (!key)
        return E_POINTER;
    const int at = Find(key);
    if (at < 0)
        return S_FALSE;
    // The same index goes from both arrays, which keeps the remaining keys beside their values.
    m_keys.RemoveAt(at);
    m_values.RemoveAt(at);
    return S_OK;
}
