// The program-stream multiplexer filter: one MPEG video and one MPEG or
// AC-3 audio input, one program-stream output. A worker thread runs one
// multiplexing pass of the engine per graph run; IMux sets the standard,
// rates and delay, and the settings persist with the graph.
#pragma once

#include "MPEGMux.h"
#include "MuxPins.h"

#include <imux.h>

#include <DShowBase.h>

#include <memory>

constexpr int kMuxVersion = 1200;

class CMpegMuxFilter : public CBaseFilter,
                       public CPersistStream,
                       public ISpecifyPropertyPages,
                       public IMux,
                       public CAMThread,
                       public CCritSec {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN unk, HRESULT* phr);
    CMpegMuxFilter(LPUNKNOWN unk, HRESULT* phr);
    ~CMpegMuxFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override { return 3; }
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP GetClassID(CLSID* clsid) override { return CBaseFilter::GetClassID(clsid); }

    // ISpecifyPropertyPages
    STDMETHODIMP GetPages(CAUUID* pages) override;

    // IMux
    STDMETHODIMP GetVersion(int* version) override;
    STDMETHODIMP get_Bitrate(int* v) override;
    STDMETHODIMP put_Bitrate(int v) override;
    STDMETHODIMP get_MaxDelay(int* v) override;
    STDMETHODIMP put_MaxDelay(int v) override;
    STDMETHODIMP get_Delay(int* v) override;
    STDMETHODIMP put_Delay(int v) override;
    STDMETHODIMP get_Cbr(int* v) override;
    STDMETHODIMP put_Cbr(int v) override;
    STDMETHODIMP get_Force(int* v) override;
    STDMETHODIMP put_Force(int v) override;
    STDMETHODIMP get_PauseOutput(int* v) override;
    STDMETHODIMP put_PauseOutput(int v) override;
    STDMETHODIMP get_Standard(int* v) override;
    STDMETHODIMP put_Standard(int v) override;
    STDMETHODIMP get_StatusText(char** text) override;
    STDMETHODIMP get_AudioTypeText(char** text) override;
    STDMETHODIMP get_VideoTypeText(char** text) override;
    STDMETHODIMP get_MuxRate(int* v) override;
    STDMETHODIMP get_TimeStampMode(int* v) override;
    STDMETHODIMP put_TimeStampMode(int v) override;

    // For the pins.
    void SetVideoType(int type) { videoType_ = type; }
    void SetStatus(int status);
    // An input's end is the status unless the pass already ended with the
    // reason it failed (statuses 5 and above), which the user must still see.
    void NoteInputEnded()
    {
        if (status_ < 5)
            SetStatus(11);
    }
    void OnVolumeMarker();
    CSinkOutputPin* OutputPin() const { return output_; }
    bool WorkerFinished() const { return finished_; }

protected:
    HRESULT WriteToStream(IStream* stream) override;
    HRESULT ReadFromStream(IStream* stream) override;
    int SizeMax() override { return 50; }
    DWORD GetSoftwareVersion() override { return 0x10000 + 50; }
    DWORD ThreadProc() override;

private:
    enum Command { CMD_INIT = 0, CMD_RUN = 1, CMD_STOP = 2, CMD_EXIT = 3 };

    bool CreateEngine();
    void ResetPins();
    bool RunStep();  // one configure-and-multiplex step; false when the pass ends
    void EndPass();
    void LoadText(char* buffer, UINT id);

    CVideoInputPin* video_ = nullptr;
    CAudioInputPin* audio_ = nullptr;
    CStreamOutputPin* output_ = nullptr;
    CCritSec controlLock_;  // cs_control
    CCritSec videoPinLock_;
    CCritSec audioPinLock_;
    HANDLE cmdPause_, cmdStop_, allowPause_, cmdRun_;
    std::unique_ptr<IMPEGMux> mux_;
    int videoType_ = 0;
    int workerState_ = 0;
    bool configured_ = false;
    volatile bool finished_ = false;
    volatile bool restart_ = false;
    int bitrate_ = 50000000;
    int muxRate_ = 0;
    int delay_ = 0;
    int maxDelay_ = 100000;
    int force_ = 1;
    int cbr_ = 1;
    int standard_ = kMuxDvd;
    int pauseOutput_ = 0;
    int timeStampMode_ = 0;
    int status_ = 0;
    char statusText_[256];
    char audioText_[256];
    char videoText_[256];
};
