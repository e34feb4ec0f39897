// The profile objects the profile manager hands out: IWMProfile over a
// parsed profile, and one IWMStreamConfig / IWMMediaProps object per
// stream, whose media type is the stream's (WMFORMAT_WaveFormatEx or
// WMFORMAT_VideoInfo). Profiles can be read, not edited: the setters and
// stream edits answer E_NOTIMPL.
#pragma once

#include "WmProfileRecord.h"

#include <windows.h>
#include <wmsdkidl.h>

#include <atomic>

class CWmStreamConfig : public IWMStreamConfig, public IWMMediaProps {
public:
    explicit CWmStreamConfig(const WmStreamRecord& stream) : m_stream(stream) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override;

    // IWMStreamConfig
    STDMETHODIMP GetStreamType(GUID* type) override;
    STDMETHODIMP GetStreamNumber(WORD* number) override;
    STDMETHODIMP SetStreamNumber(WORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetStreamName(WCHAR* name, WORD* length) override;
    STDMETHODIMP SetStreamName(LPCWSTR_WMSDK_TYPE_SAFE) override { return E_NOTIMPL; }
    STDMETHODIMP GetConnectionName(WCHAR* name, WORD* length) override;
    STDMETHODIMP SetConnectionName(LPCWSTR_WMSDK_TYPE_SAFE) override { return E_NOTIMPL; }
    STDMETHODIMP GetBitrate(DWORD* bitrate) override;
    STDMETHODIMP SetBitrate(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetBufferWindow(DWORD* window) override;
    STDMETHODIMP SetBufferWindow(DWORD) override { return E_NOTIMPL; }
    // IWMMediaProps: the type and its format block in one buffer of the
    // caller's (its size first asked with a null type).
    STDMETHODIMP GetType(GUID* type) override { return GetStreamType(type); }
    STDMETHODIMP GetMediaType(WM_MEDIA_TYPE* type, DWORD* size) override;
    STDMETHODIMP SetMediaType(WM_MEDIA_TYPE*) override { return E_NOTIMPL; }

private:
    virtual ~CWmStreamConfig() = default;
    std::atomic<ULONG> m_refs{1};
    WmStreamRecord m_stream;
};

class CWmProfile : public IWMProfile {
public:
    explicit CWmProfile(const WmProfileRecord& profile) : m_profile(profile) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetVersion(WMT_VERSION* version) override;
    // Name and description: the length in characters with the NUL; a
    // buffer too small gives ASF_E_BUFFERTOOSMALL.
    STDMETHODIMP GetName(WCHAR* name, DWORD* length) override;
    STDMETHODIMP SetName(const WCHAR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetDescription(WCHAR* description, DWORD* length) override;
    STDMETHODIMP SetDescription(const WCHAR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetStreamCount(DWORD* count) override;
    STDMETHODIMP GetStream(DWORD index, IWMStreamConfig** config) override;
    STDMETHODIMP GetStreamByNumber(WORD number, IWMStreamConfig** config) override;
    STDMETHODIMP RemoveStream(IWMStreamConfig*) override { return E_NOTIMPL; }
    STDMETHODIMP RemoveStreamByNumber(WORD) override { return E_NOTIMPL; }
    STDMETHODIMP AddStream(IWMStreamConfig*) override { return E_NOTIMPL; }
    STDMETHODIMP ReconfigStream(IWMStreamConfig*) override { return E_NOTIMPL; }
    STDMETHODIMP CreateNewStream(REFGUID, IWMStreamConfig**) override { return E_NOTIMPL; }
    STDMETHODIMP GetMutualExclusionCount(DWORD* count) override;
    STDMETHODIMP GetMutualExclusion(DWORD, IWMMutualExclusion**) override { return E_INVALIDARG; }
    STDMETHODIMP RemoveMutualExclusion(IWMMutualExclusion*) override { return E_NOTIMPL; }
    STDMETHODIMP AddMutualExclusion(IWMMutualExclusion*) override { return E_NOTIMPL; }
    STDMETHODIMP CreateNewMutualExclusion(IWMMutualExclusion**) override { return E_NOTIMPL; }

private:
    virtual ~CWmProfile() = default;
    std::atomic<ULONG> m_refs{1};
    WmProfileRecord m_profile;
};

// Copies text with its NUL into a caller's buffer of *length characters
// (null: only the length is told).
HRESULT CopyProfileText(const std::wstring& text, WCHAR* buffer, DWORD* length);
