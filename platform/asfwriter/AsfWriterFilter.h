// The WM ASF Writer: a sink filter configured with a Windows Media profile
// (IConfigAsfWriter::ConfigureFilterUsingProfile), which makes one input
// pin per profile stream in the profile's order ("Audio Input 01", "Video
// Input 01", ...), each taking uncompressed video or 16-bit PCM and
// preferring the profile's own shape. The file named through
// IFileSinkFilter is written by CAsfEncoder from the first run on and
// completed when every connected input has ended (then EC_COMPLETE) or
// the graph stops.
#pragma once

#include "AsfEncoder.h"

#include <asfwriter.h>

#include <BaseFilter.h>
#include <RenderedInputPin.h>

#include <memory>
#include <string>
#include <vector>

class CAsfWriterFilter;

class CAsfInputPin : public CRenderedInputPin {
public:
    CAsfInputPin(CAsfWriterFilter* filter, CCritSec* lock, HRESULT* phr, const std::wstring& name,
                 const AsfStreamSpec& spec, size_t index);

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    HRESULT Run(REFERENCE_TIME start) override;

    const AsfStreamSpec& Spec() const { return m_spec; }
    void SetCompleteNotified(BOOL notified) { m_bCompleteNotified = notified; }

private:
    CAsfWriterFilter* m_writer;
    AsfStreamSpec m_spec;
    size_t m_index;
    CCritSec m_receiveLock;
    REFERENCE_TIME m_firstStart = 0;
    bool m_haveStart = false;
};

class CAsfWriterFilter : public CBaseFilter, public IFileSinkFilter, public IConfigAsfWriter, public IAMFilterMiscFlags {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~CAsfWriterFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override { return int(m_pins.size()); }
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

    // A renderer: the graph waits for its EC_COMPLETE.
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    // IFileSinkFilter
    STDMETHODIMP SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* mt) override;

    // IConfigAsfWriter: only the profile object form; the system profile
    // ids and GUIDs of old runtimes are not offered.
    STDMETHODIMP ConfigureFilterUsingProfileId(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetCurrentProfileId(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP ConfigureFilterUsingProfileGuid(REFGUID) override { return E_NOTIMPL; }
    STDMETHODIMP GetCurrentProfileGuid(GUID*) override { return E_NOTIMPL; }
    // The profile's streams become the input pins (only while stopped and
    // unconnected); a stream of another kind than audio or video, or one
    // without size, rate or bit rate, refuses the profile.
    STDMETHODIMP ConfigureFilterUsingProfile(IWMProfile* profile) override;
    STDMETHODIMP GetCurrentProfile(IWMProfile** profile) override;
    STDMETHODIMP SetIndexMode(BOOL index) override;
    STDMETHODIMP GetIndexMode(BOOL* index) override;

    CAsfEncoder& Encoder() { return m_encoder; }
    // EC_COMPLETE once every connected input ended and the file is done.
    void CheckComplete();
    void ReportError(const char* what);

private:
    CAsfWriterFilter(LPUNKNOWN outer, HRESULT* phr);
    void ClearPins();
    bool FinishFile();

    CCritSec m_filterLock;
    std::vector<CAsfInputPin*> m_pins;
    IWMProfile* m_profile = nullptr;
    std::wstring m_fileName;
    BOOL m_indexMode = TRUE;
    CAsfEncoder m_encoder;
    volatile bool m_errorReported = false;
};
