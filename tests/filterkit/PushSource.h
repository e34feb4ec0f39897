// A push source that delivers a scripted list of samples: chosen bytes,
// times, sync points, discontinuities, preroll and type changes. Its pin
// seeks by sample start time (IMediaSeeking) and offers IAMStreamConfig;
// the filter offers IFileSourceFilter (it records the name) and
// IPersistStream (it stores the seek start).
#pragma once

#include "KitTypes.h"
#include "PersistStream.h"

#include <memory>
#include <string>
#include <vector>

namespace kit {

struct SampleScript {
    std::vector<BYTE> data;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    bool hasTime = true;
    bool hasStop = true;
    bool sync = false;
    bool discontinuity = false;
    bool preroll = false;
    std::shared_ptr<CMediaType> typeChange;  // attached to the sample when set
    DWORD delayMs = 0;                       // the streaming thread waits this long before filling it
};

struct PushSourceConfig {
    std::vector<CMediaType> types;  // proposed in order; the first is the default
    std::vector<SampleScript> samples;
    long buffers = 4;
    long bufferSize = 4096;
    CLSID classId = CLSID_KitPushSource;  // what GetClassID reports
};

// count samples of size bytes, sample i filled with bytes (i*size + k) & 0xFF,
// timed i*duration to (i+1)*duration, every third one a sync point.
std::vector<SampleScript> CountingSamples(int count, int size, REFERENCE_TIME duration);

class PushSource;

class PushSourcePin : public CSourceStream, public IAMStreamConfig, public CMediaTimeSeeking {
public:
    PushSourcePin(HRESULT* phr, PushSource* pFilter);
    ~PushSourcePin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;

    // IAMStreamConfig: the proposed types are its capabilities; SetFormat
    // makes one of them the only proposal.
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** ppmt) override;
    STDMETHODIMP GetNumberOfCapabilities(int* piCount, int* piSize) override;
    STDMETHODIMP GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) override;

    // IMediaSeeking in media time: a seek flushes downstream and restarts
    // delivery at the first sample that starts at or after the position.
    STDMETHODIMP GetCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP GetDuration(LONGLONG* pDuration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* pStop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* pCurrent) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                   const GUID* pSourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override;
    STDMETHODIMP GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override;
    STDMETHODIMP SetRate(double dRate) override;
    STDMETHODIMP GetRate(double* pdRate) override;
    STDMETHODIMP GetPreroll(LONGLONG* pllPreroll) override;

    int SamplesDelivered() const { return m_delivered; }

protected:
    HRESULT FillBuffer(IMediaSample* pSample) override;
    HRESULT OnThreadCreate() override;

private:
    PushSource* m_pSource;
    int m_next;  // index of the next sample (worker thread)
    volatile LONG m_delivered;
    bool m_newSegmentDue;
};

class PushSource : public CSource, public IFileSourceFilter, public CPersistStream {
public:
    static PushSource* Create(const PushSourceConfig& config, HRESULT* phr);
    ~PushSource() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP GetClassID(CLSID* pClsid) override;

    // IFileSourceFilter
    STDMETHODIMP Load(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override;

    PushSourcePin* Pin() const { return m_pPin; }
    const PushSourceConfig& Config() const { return m_config; }
    std::wstring LoadedFile() const { return m_file; }
    // First sample index of the next run (set by seeking while stopped).
    int StartIndex() const { return m_startIndex; }
    void SetStartIndex(int i) { m_startIndex = i; }

protected:
    // Persistence: the start index as one int.
    HRESULT WriteToStream(IStream* pStream) override;
    HRESULT ReadFromStream(IStream* pStream) override;
    int SizeMax() override { return 12 * sizeof(WCHAR); }
    DWORD GetSoftwareVersion() override { return 2; }

private:
    friend class PushSourcePin;
    PushSource(const PushSourceConfig& config, HRESULT* phr);

    PushSourceConfig m_config;
    PushSourcePin* m_pPin;
    std::wstring m_file;
    int m_startIndex;
    int m_formatOverride;  // index chosen through IAMStreamConfig::SetFormat, or -1
};

}  // namespace kit
