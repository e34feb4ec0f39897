// The MP4 multiplexer filter: a sink with a video and an audio input pin
// that renders both into one MP4, 3GP, MOV, M4V or PSP file, named through
// IFileSinkFilter, of the kind IMP4Mux sets.
#pragma once

#include "MP4FileWriter.h"
#include "MuxRenderedPin.h"

#include <imp4mux.h>

#include <BaseFilter.h>
#include <PosPassThru.h>

#include <atomic>

class CFilterMP4Muxer : public CBaseFilter, public IFileSinkFilter, public IMP4Mux, private Mp4MuxHost {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~CFilterMP4Muxer() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int n) override;
    LPAMOVIESETUP_FILTER GetSetupData() override { return nullptr; }

    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

    // IFileSinkFilter
    STDMETHODIMP SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* mt) override;
    // IMP4Mux
    STDMETHODIMP SetOutputFormat(int format) override;
    STDMETHODIMP SetAVSync(int value) override;

    // EC_COMPLETE once both connected pins are at end of stream and the
    // filter runs (streams that end while paused complete at Run); never
    // after writing failed.
    void CheckComplete();
    // Flushing turns the interleaving off for the rest of the run.
    void StopSync() { m_syncStopped = TRUE; }
    // A write of the file failed: the graph is told once, with the error.
    void ReportWriteError(HRESULT hr);

    CMP4FileWriter* Writer() { return m_writer; }

private:
    CFilterMP4Muxer(LPUNKNOWN outer, HRESULT* phr);

    // Mp4MuxHost
    int OutputFormat() override { return m_outputFormat; }
    int AVSync() override { return m_avSync; }
    bool VideoConnected() override;
    bool AudioConnected() override;
    bool SyncStopped() override { return m_syncStopped != FALSE; }
    bool VideoMediaType(AM_MEDIA_TYPE* mt) override;
    bool AudioMediaType(AM_MEDIA_TYPE* mt) override;

    CCritSec m_filterLock;
    // Orders the completion decisions of the two streaming threads and Run.
    CCritSec m_completeLock;
    CPosPassThru* m_position = nullptr;
    CAudioInputPin* m_audioPin = nullptr;
    CVideoInputPin* m_videoPin = nullptr;
    CMP4FileWriter* m_writer = nullptr;
    volatile int m_outputFormat = 0;
    volatile int m_avSync = 1;
    volatile BOOL m_syncStopped = FALSE;
    std::atomic<bool> m_writeFailed{false};
};
