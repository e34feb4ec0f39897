// The push source of bare MPEG video elementary streams: IFileSourceFilter
// takes a file that opens with a sequence header and the one output pin
// "Video" pushes it a picture per sample (larger pictures over several
// samples), typed as MPEG-2 video, or MPEG-1 payload for an MPEG-1 stream,
// with the sequence header in the format block. A file that is no such
// stream does not load, so source selection falls back to its lookup.
// The pin's IMediaSeeking gives the stream's length (its timed pictures
// times the frame period, counted at Load) and starts only from the
// beginning.
#pragma once

#include "EsPictureCutter.h"

#include <DShowBase.h>
#include <Source.h>

#include <string>

class CM2vSourcePin;

class CM2vSourceFilter : public CSource, public IFileSourceFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~CM2vSourceFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* pmt) override;

    const std::wstring& FileName() const { return m_fileName; }
    const m2vsource::EsSequence& Sequence() const { return m_sequence; }
    // The stream's length (100 ns): its timed pictures times the frame period.
    REFERENCE_TIME Duration() const { return m_duration; }

private:
    explicit CM2vSourceFilter(LPUNKNOWN outer);

    REFERENCE_TIME m_duration = 0;
    std::wstring m_fileName;
    m2vsource::EsSequence m_sequence;
    CMediaType m_type;
    CM2vSourcePin* m_pin = nullptr;

    friend class CM2vSourcePin;
};

class CM2vSourcePin : public CSourceStream, public CMediaTimeSeeking {
public:
    CM2vSourcePin(HRESULT* phr, CM2vSourceFilter* filter);
    ~CM2vSourcePin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IMediaSeeking: the length in media time; positions only from the start.
    STDMETHODIMP GetCapabilities(DWORD* caps) override;
    STDMETHODIMP CheckCapabilities(DWORD* caps) override;
    STDMETHODIMP GetDuration(LONGLONG* duration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* stop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* current, LONGLONG* stop) override;
    STDMETHODIMP GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    STDMETHODIMP SetRate(double rate) override { return rate == 1.0 ? S_OK : E_NOTIMPL; }
    STDMETHODIMP GetRate(double* rate) override;
    STDMETHODIMP GetPreroll(LONGLONG* preroll) override;

protected:
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    HRESULT OnThreadCreate() override;
    HRESULT OnThreadDestroy() override;
    HRESULT FillBuffer(IMediaSample* pSample) override;

private:
    void CloseFile();
    // Reads until a unit is ready; false at the end of the file.
    HRESULT NextUnit();

    CM2vSourceFilter* m_source;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    m2vsource::EsPictureCutter* m_cutter = nullptr;
    bool m_finished = false;
    m2vsource::EsUnit m_unit;
    size_t m_unitOffset = 0;  // of m_unit, already delivered
    bool m_unitOpen = false;
    bool m_first = true;
};
