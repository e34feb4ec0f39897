/*
 * Makes profile objects from a caller's text or from the built-in sets. The version held here
 * picks the set that both the count and the load by index look at, so an index is good only for
 * the version under which the count was taken. The user language is merely stored and given back;
 * it has no influence on the profiles.
 */
#include "WmProfileManager.h"

#include "WmProfile.h"

#include <new>

namespace {

const HRESULT kInvalidData = HRESULT(0xC00D002FL);  // NS_E_INVALID_DATA

}  // namespace

CWmProfileManager::CWmProfileManager() : m_language(::GetUserDefaultLangID()) {}

STDMETHODIMP CWmProfileManager::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // IWMProfileManager2 extends IWMProfileManager, so one pointer serves both, and IUnknown too.
    if (riid == IID_IUnknown || riid == __uuidof(IWMProfileManager) || riid == __uuidof(IWMProfileManager2))
        *ppv = static_cast<IWMProfileManager2*>(this);
    else if (riid == IID_IWMProfileManagerLanguage)
        *ppv = static_cast<IWMProfileManagerLanguage*>(this);
    else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CWmProfileManager::Release()
{
    const ULONG left = --m_refs;
    if (!left)
        delete this;
    return left;
}

STDMETHODIMP CWmProfileManager::LoadProfileByData(const WCHAR* text, IWMProfile** profile)
{
    if (!text || !profile)
        return E_POINTER;
    *profile = nullptr;
    WmProfileRecord record;
    std::string why;
    // The reason for a refusal goes to the debugger output only; the caller gets one code for all
    // of them.
    if (!ParseWmProfileText(text, &record, &why)) {
        OutputDebugStringA(("wmvcore: profile refused: " + why + "\n").c_str());
        return kInvalidData;
    }
    *profile = new (std::nothrow) CWmProfile(record);
    return *profile ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CWmProfileManager::GetSystemProfileCount(DWORD* count)
{
    if (!count)
        return E_POINTER;
    *count = DWORD(SystemWmProfiles(m_version).size());
    return S_OK;
}

STDMETHODIMP CWmProfileManager::LoadSystemProfile(DWORD index, IWMProfile** profile)
{
    if (!profile)
        return E_POINTER;
    *profile = nullptr;
    const auto& set = SystemWmProfiles(m_version);
    if (index >= set.size())
        return E_INVALIDARG;
    *profile = new (std::nothrow) CWmProfile(set[index]);
    return *profile ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CWmProfileManager::GetSystemProfileVersion(WMT_VERSION* version)
{
    if (!version)
        return E_POINTER;
    *version = WMT_VERSION(m_version);
    return S_OK;
}

STDMETHODIMP CWmProfileManager::SetSystemProfileVersion(WMT_VERSION version)
{
    // An empty set marks an unknown version; refusing it before the assignment keeps the old
    // version, so m_version stays on a set that has profiles.
    if (SystemWmProfiles(DWORD(version)).empty())
        return E_INVALIDARG;
    m_version = DWORD(version);
    return S_OK;
}

STDMETHODIMP CWmProfileManager::GetUserLanguageID(WORD* language)
{
    if (!language)
        return E_POINTER;
    *language = m_language;
    return S_OK;
}

STDMETHODIMP CWmProfileManager::SetUserLanguageID(WORD language)
{
    m_language = language;
    return S_OK;
}
