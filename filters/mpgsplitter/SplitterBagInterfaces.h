// The metadata interfaces of the splitter filter and its output pins: a
// string property bag, a list of attached resources and a list of chapters.
// Strings are UTF-16 throughout.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <strmif.h>

#include <selectany_guid.h>

MVX_SELECTANY_GUID(IID_ISplitterPropertyBag, 0x232FD5D2, 0x4954, 0x41E7, 0xBF, 0x9B, 0x09, 0xE1, 0x25, 0x7B, 0x1A,
                   0x95);
MVX_SELECTANY_GUID(IID_ISplitterResourceBag, 0xEBAFBCBE, 0xBDE0, 0x489A, 0x97, 0x89, 0x05, 0xD5, 0x69, 0x2E, 0x3A,
                   0x93);
MVX_SELECTANY_GUID(IID_ISplitterChapterBag, 0x2D0EBE73, 0xBA82, 0x4E90, 0x85, 0x9B, 0xC7, 0xC4, 0x8E, 0xD3, 0x65, 0x0F);

// IPropertyBag2 with direct string access.
struct ISplitterPropertyBag : public IPropertyBag2 {
    virtual HRESULT STDMETHODCALLTYPE SetVariantProperty(LPCWSTR key, VARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStringProperty(LPCWSTR key, LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStringProperty(LPCWSTR key, BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveAllProperties() = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveProperty(LPCWSTR key) = 0;
};

struct ISplitterResourceBag : public IUnknown {
    virtual DWORD STDMETHODCALLTYPE GetResourceCount() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResource(DWORD index, BSTR* name, BSTR* description, BSTR* mime, BYTE** data,
                                                  DWORD* length, DWORD_PTR* tag) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetResource(DWORD index, LPCWSTR name, LPCWSTR description, LPCWSTR mime,
                                                  const BYTE* data, DWORD length, DWORD_PTR tag) = 0;
    virtual HRESULT STDMETHODCALLTYPE AppendResource(LPCWSTR name, LPCWSTR description, LPCWSTR mime, const BYTE* data,
                                                     DWORD length, DWORD_PTR tag) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveResource(DWORD index) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveResources(DWORD_PTR tag) = 0;
};

struct ISplitterChapterBag : public IUnknown {
    virtual DWORD STDMETHODCALLTYPE GetChapterCount() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChapter(DWORD index, REFERENCE_TIME* time, BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetChapter(DWORD index, REFERENCE_TIME time, LPCWSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE AppendChapter(REFERENCE_TIME time, LPCWSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveChapter(DWORD index) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveAllChapters() = 0;
    // The index of the last chapter at or before *time (and its time and
    // name), or -1.
    virtual long STDMETHODCALLTYPE FindChapter(REFERENCE_TIME* time, BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE SortChapters() = 0;
};

// The keys of the filter's IAMMediaContent properties in its property bag.
namespace MediaContentKey {
constexpr const wchar_t* AuthorName = L"AUTH";
constexpr const wchar_t* Title = L"TITL";
constexpr const wchar_t* Rating = L"RTNG";
constexpr const wchar_t* Description = L"DESC";
constexpr const wchar_t* Copyright = L"CPYR";
}  // namespace MediaContentKey

__CRT_UUID_DECL(ISplitterPropertyBag, 0x232FD5D2, 0x4954, 0x41E7, 0xBF, 0x9B, 0x09, 0xE1, 0x25, 0x7B, 0x1A, 0x95)
__CRT_UUID_DECL(ISplitterResourceBag, 0xEBAFBCBE, 0xBDE0, 0x489A, 0x97, 0x89, 0x05, 0xD5, 0x69, 0x2E, 0x3A, 0x93)
__CRT_UUID_DECL(ISplitterChapterBag, 0x2D0EBE73, 0xBA82, 0x4E90, 0x85, 0x9B, 0xC7, 0xC4, 0x8E, 0xD3, 0x65, 0x0F)
