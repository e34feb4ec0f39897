// The splitter's metadata stores. Each bag is a member object of its owner
// (the filter or an output pin): its IUnknown methods go to the owner, and
// the owner answers the bag's interface identifiers through
// QueryBagInterface. The bags take no locks; callers serialise writes.
#pragma once

#include "SplitterBagInterfaces.h"

#include <atlcoll.h>

#include <string>

// Named string values held in two parallel arrays. Both base interfaces need the same three
// IUnknown methods, and the single override of each serves both, so a reference taken through
// either interface is counted on the owner. The write methods narrow down to SetStringProperty,
// and lookups by key go through Find.
class SplitterPropertyBag : public ISplitterPropertyBag, public IPropertyBag {
public:
    explicit SplitterPropertyBag(IUnknown* owner) : m_owner(owner) {}
    virtual ~SplitterPropertyBag() = default;
    SplitterPropertyBag(const SplitterPropertyBag&) = delete;
    SplitterPropertyBag& operator=(const SplitterPropertyBag&) = delete;

    // IID_ISplitterPropertyBag, IID_IPropertyBag2, IID_IPropertyBag: S_OK
    // with a reference added through the owner; else E_NOINTERFACE.
    HRESULT QueryBagInterface(REFIID riid, void** ppv);

    // IUnknown (the owner's)
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_owner->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_owner->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_owner->Release(); }

    // IPropertyBag2
    STDMETHODIMP Read(ULONG count, PROPBAG2* bags, IErrorLog* log, VARIANT* values, HRESULT* results) override;
    STDMETHODIMP Write(ULONG count, PROPBAG2* bags, VARIANT* values) override;
    STDMETHODIMP CountProperties(ULONG* count) override;
    STDMETHODIMP GetPropertyInfo(ULONG first, ULONG count, PROPBAG2* bags, ULONG* returned) override;
    STDMETHODIMP LoadObject(LPCOLESTR name, DWORD hint, IUnknown* object, IErrorLog* log) override;

    // IPropertyBag
    STDMETHODIMP Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) override;
    STDMETHODIMP Write(LPCOLESTR name, VARIANT* value) override;

    // ISplitterPropertyBag
    STDMETHODIMP SetVariantProperty(LPCWSTR key, VARIANT* value) override;
    STDMETHODIMP SetStringProperty(LPCWSTR key, LPCWSTR value) override;
    STDMETHODIMP GetStringProperty(LPCWSTR key, BSTR* value) override;
    STDMETHODIMP RemoveAllProperties() override;
    STDMETHODIMP RemoveProperty(LPCWSTR key) override;

private:
    // Index of the first entry with key, or -1.
    int Find(LPCWSTR key) const;

    // Plain pointer without a reference: the bag lives inside its owner, and a counted reference
    // here would keep the owner from ever being released.
    IUnknown* m_owner;
    // m_keys[i] names m_values[i], so both arrays must have the same length whenever a method
    // returns, and entries are added and removed in pairs.
    CAtlArray<std::wstring> m_keys;
    CAtlArray<std::wstring> m_values;
};

struct SplitterResource {
    // Chosen by the caller to group resources for RemoveResources, where 0 stands for all groups.
    DWORD_PTR tag = 0;
    std::wstring name;
    std::wstring description;
    // Stays in force when AppendResource gets a null type, since SetResource keeps the present
    // string for a null argument.
    std::wstring mime = L"application/octet-stream";
    CAtlArray<BYTE> data;
};

// Indexed list of data blocks with descriptive strings. Removing an entry shifts the later ones
// down, so an index is good only until the next removal.
class SplitterResourceBag : public ISplitterResourceBag {
public:
    explicit SplitterResourceBag(IUnknown* owner) : m_owner(owner) {}
    virtual ~SplitterResourceBag() = default;
    SplitterResourceBag(const SplitterResourceBag&) = delete;
    SplitterResourceBag& operator=(const SplitterResourceBag&) = delete;

    HRESULT QueryBagInterface(REFIID riid, void** ppv);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_owner->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_owner->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_owner->Release(); }

    STDMETHODIMP_(DWORD) GetResourceCount() override;
    // Each output pointer may be null, except that data needs length. The strings are BSTRs for
    // SysFreeString and the bytes a block for CoTaskMemFree; both then belong to the caller.
    STDMETHODIMP GetResource(DWORD index, BSTR* name, BSTR* description, BSTR* mime, BYTE** data, DWORD* length,
                             DWORD_PTR* tag) override;
    STDMETHODIMP SetResource(DWORD index, LPCWSTR name, LPCWSTR description, LPCWSTR mime, const BYTE* data,
                             DWORD length, DWORD_PTR tag) override;
    STDMETHODIMP AppendResource(LPCWSTR name, LPCWSTR description, LPCWSTR mime, const BYTE* data, DWORD length,
                                DWORD_PTR tag) override;
    STDMETHODIMP RemoveResource(DWORD index) override;
    STDMETHODIMP RemoveResources(DWORD_PTR tag) override;

private:
    IUnknown* m_owner;
    CAtlArray<SplitterResource> m_resources;
};

struct SplitterChapter {
    int order = 0;  // append order, from a process-wide counter
    REFERENCE_TIME time = 0;
    std::wstring name;
};

// Chapters stay in append order until a sort is asked for, which FindChapter does itself. A sort
// reorders the array in place, so indexes obtained earlier may then name other chapters.
class SplitterChapterBag : public ISplitterChapterBag {
public:
    explicit SplitterChapterBag(IUnknown* owner) : m_owner(owner) {}
    virtual ~SplitterChapterBag() = default;
    SplitterChapterBag(const SplitterChapterBag&) = delete;
    SplitterChapterBag& operator=(const SplitterChapterBag&) = delete;

    HRESULT QueryBagInterface(REFIID riid, void** ppv);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_owner->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_owner->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_owner->Release(); }

    STDMETHODIMP_(DWORD) GetChapterCount() override;
    STDMETHODIMP GetChapter(DWORD index, REFERENCE_TIME* time, BSTR* name) override;
    STDMETHODIMP SetChapter(DWORD index, REFERENCE_TIME time, LPCWSTR name) override;
    STDMETHODIMP AppendChapter(REFERENCE_TIME time, LPCWSTR name) override;
    STDMETHODIMP RemoveChapter(DWORD index) override;
    STDMETHODIMP RemoveAllChapters() override;
    // time is input and output: the position to look up, then the start of the chapter found. The
    // result is its index, or -1 with time unchanged.
    STDMETHODIMP_(long) FindChapter(REFERENCE_TIME* time, BSTR* name) override;
    STDMETHODIMP SortChapters() override;

private:
    IUnknown* m_owner;
    CAtlArray<SplitterChapter> m_chapters;
    // True only while m_chapters is known to be in ChapterBefore order. SetChapter clears it, and
    // so a successful append does too; RemoveChapter leaves it, since taking an entry out keeps
    // the rest in order.
    bool m_sorted = false;
};
