/*
 * Stores data blocks with a name, description, type and tag, and hands out copies of them.
 * Appending adds a default entry and lets SetResource fill it, taking it out again on failure.
 * Both reading and writing do the allocations that can fail before they touch the caller's outputs
 * or the entry's strings. Entries are addressed by array index, or by tag for removal in groups.
 */
#include "SplitterBags.h"

#include <cstring>
#include <new>

HRESULT SplitterResourceBag::QueryBagInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid != IID_ISplitterResourceBag)
        return E_NOINTERFACE;
    *ppv = static_cast<ISplitterResourceBag*>(this);
    m_owner->AddRef();
    return S_OK;
}

STDMETHODIMP_(DWORD) SplitterResourceBag::GetResourceCount()
{
    return static_cast<DWORD>(m_resources.GetCount());
}

STDMETHODIMP SplitterResourceBag::GetResource(DWORD index, BSTR* name, BSTR* description, BSTR* mime, BYTE** data,
                                              DWORD* length, DWORD_PTR* tag)
{
    if (data && !length)
        return E_POINTER;
    if (index >= m_resources.GetCount())
        return E_INVALIDARG;
    const SplitterResource& r = m_resources[index];

    // Everything is made first, so that a failure hands out nothing.
    BSTR n = nullptr, d = nullptr, m = nullptr;
    BYTE* bytes = nullptr;
    // Once ok turns false the later allocations are skipped, and the pointers not reached stay
    // null.
    bool ok = true;
    if (name)
        ok = (n = SysAllocStringLen(r.name.data(), static_cast<UINT>(r.name.size()))) != nullptr;
    if (ok && description)
        ok = (d = SysAllocStringLen(r.description.data(), static_cast<UINT>(r.description.size()))) != nullptr;
    if (ok && mime)
        ok = (m = SysAllocStringLen(r.mime.data(), static_cast<UINT>(r.mime.size()))) != nullptr;
    if (ok && data) {
        const size_t count = r.data.GetCount();
        // An empty resource still gets a block of one byte, so null means failure alone and the
        // caller frees the result the same way in each case; *length is then 0.
        bytes = static_cast<BYTE*>(CoTaskMemAlloc(count ? count : 1));
        ok = bytes != nullptr;
        if (ok && count)
            std::memcpy(bytes, r.data.GetData(), count);
    }
    if (!ok) {
        // Both free functions accept null, so the pieces that were never made need no test.
        SysFreeString(n);
        SysFreeString(d);
        SysFreeString(m);
        CoTaskMemFree(bytes);
        return E_OUTOFMEMORY;
    }
    if (name)
        *name = n;
    if (description)
        *description = d;
    if (mime)
        *mime = m;
    if (data) {
        *data = bytes;
        *length = static_cast<DWORD>(r.data.GetCount());
    }
    if (tag)
        *tag = r.tag;
    return S_OK;
}

STDMETHODIMP SplitterResourceBag::SetResource(DWORD index, LPCWSTR name, LPCWSTR description, LPCWSTR mime,
                                              const BYTE* data, DWORD length, DWORD_PTR tag)
{
    if (index >= m_resources.GetCount())
        return E_INVALIDARG;
    SplitterResource& r = m_resources[index];
    try {
        // The strings are built before anything changes.
        std::wstring n = name ? name : r.name;
        std::wstring d = description ? description : r.description;
        std::wstring m = mime ? mime : r.mime;
        // Null data with a nonzero length keeps the present bytes, which lets a caller change only
        // the strings and the tag. Length 0 empties the data whatever the pointer is.
        if (data || length == 0) {
            if (!r.data.SetCount(length))
                return E_OUTOFMEMORY;
            if (data && length)
                std::memcpy(r.data.GetData(), data, length);
        }
        // Swaps cannot throw, so from here on the update completes.
        r.name.swap(n);
        r.description.swap(d);
        r.mime.swap(m);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    r.tag = tag;
    return S_OK;
}

STDMETHODIMP SplitterResourceBag::AppendResource(LPCWSTR name, LPCWSTR description, LPCWSTR mime, const BYTE* data,
                                                 DWORD length, DWORD_PTR tag)
{
    size_t index;
    try {
        index = m_resources.Add(SplitterResource());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (index == CAtlArray<SplitterResource>::InvalidIndex)
        return E_OUTOFMEMORY;
    // The new entry holds the defaults, so a null mime leaves it as application/octet-stream and a
    // null name leaves it empty.
    const HRESULT hr = SetResource(static_cast<DWORD>(index), name, description, mime, data, length, tag);
    if (FAILED(hr))
        m_resources.RemoveAt(index);
    return hr;
}

STDMETHODIMP SplitterResourceBag::RemoveResource(DWORD index)
{
    if (index >= m_resources.GetCount())
        return E_INVALIDARG;
    m_resources.RemoveAt(index);
    return S_OK;
}

STDMETHODIMP SplitterResourceBag::RemoveResources(DWORD_PTR tag)
{
    // Tag 0 clears the whole bag, including entries with other tags; resources stored under tag 0
    // therefore cannot be removed as a group of their own.
    if (tag == 0) {
        m_resources.RemoveAll();
        return S_OK;
    }
    // Runs from the end because RemoveAt shifts later entries down. With tags 7, 3, 7 and tag 7,
    // index 2 goes first, then 1 is kept and 0 goes. The test before the decrement stops the
    // unsigned index at 0.
    for (size_t i = m_resources.GetCount(); i-- > 0;)
        if (m_resources[i].tag == tag)
            m_resources.RemoveAt(i);
    return S_OK;
}
