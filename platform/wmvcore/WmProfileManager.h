// The profile manager of our wmvcore.dll: loads profile text strictly
// (LoadProfileByData), lists and loads the system profiles of the version
// set through IWMProfileManager2 (8 until told otherwise) and keeps the
// user language of IWMProfileManagerLanguage. Saving profiles and loading
// them by id are not offered.
#pragma once

#include <asfwriter.h>

#include <windows.h>
#include <wmsdkidl.h>

#include <atomic>

class CWmProfileManager : public IWMProfileManager2, public IWMProfileManagerLanguage {
public:
    CWmProfileManager();

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP CreateEmptyProfile(WMT_VERSION, IWMProfile**) override { return E_NOTIMPL; }
    STDMETHODIMP LoadProfileByID(REFGUID, IWMProfile**) override { return E_NOTIMPL; }
    // NS_E_INVALID_DATA for text that is not a complete profile.
    STDMETHODIMP LoadProfileByData(const WCHAR* text, IWMProfile** profile) override;
    STDMETHODIMP SaveProfile(IWMProfile*, WCHAR*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetSystemProfileCount(DWORD* count) override;
    STDMETHODIMP LoadSystemProfile(DWORD index, IWMProfile** profile) override;
    // Versions 4, 7, 8 and 9 only.
    STDMETHODIMP GetSystemProfileVersion(WMT_VERSION* version) override;
    STDMETHODIMP SetSystemProfileVersion(WMT_VERSION version) override;

    STDMETHODIMP GetUserLanguageID(WORD* language) override;
    STDMETHODIMP SetUserLanguageID(WORD language) override;

protected:
    virtual ~CWmProfileManager() = default;
    std::atomic<ULONG> m_refs{1};
    DWORD m_version = 0x00080000;
    WORD m_language;
};
