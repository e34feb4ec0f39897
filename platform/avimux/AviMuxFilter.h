// The AVI multiplexer (CLSID_AviDest): any number of inputs, each taking a
// video or audio type CAviWriter can store (a free input appears whenever
// the last one connects), and one output of MEDIATYPE_Stream bytes for a
// file writer, each sample timed with its byte range in the file, so that
// the headers and the index are written back at their places when every
// connected input has ended; then the output's end of stream follows and
// the file writer completes the graph. IConfigInterleaving chooses whether
// chunks go out in arrival order (INTERLEAVE_NONE and NONE_BUFFERED) or by
// time (CAPTURE and FULL, with the preroll putting audio ahead);
// IConfigAviMux's master stream and compatibility index are kept and
// reported (an idx1 index is written in every case, which old readers
// need and new ones accept).
#pragma once

#include "AviMuxConfig.h"
#include "AviWriter.h"

#include <DShowBase.h>

#include <memory>
#include <vector>

class CAviMuxFilter;

class CAviMuxInput : public CBaseInputPin {
public:
    CAviMuxInput(CAviMuxFilter* mux, HRESULT* phr, LPCWSTR name);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;

    int m_nStream = -1;  // the writer's stream while running
    bool m_bEnded = false;

private:
    CAviMuxFilter* m_pMux;
};

class CAviMuxOutput : public CBaseOutputPin {
public:
    CAviMuxOutput(CAviMuxFilter* mux, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    // One sample downstream per buffer's worth, timed by its file bytes.
    HRESULT WriteAt(int64_t position, const BYTE* data, long length);
};

class CAviMuxFilter : public CBaseFilter, public CAviMuxConfig, private IAviByteSink {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~CAviMuxFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;


private:
    friend class CAviMuxInput;
    friend class CAviMuxOutput;
    CAviMuxFilter(LPUNKNOWN outer, HRESULT* phr);
    HRESULT WriteAt(int64_t position, const BYTE* data, long length) override;
    bool IsStopped() override;
    HRESULT Start();
    HRESULT Write(CAviMuxInput* pin, IMediaSample* sample);
    void InputConnected();
    void InputEnded(CAviMuxInput* pin);
    // Closes the file; with deliver, the output's end of stream follows.
    HRESULT Finish(bool deliver);

    CCritSec m_Lock;
    CCritSec m_WriteLock;
    std::unique_ptr<CAviMuxOutput> m_pOutput;
    std::vector<std::unique_ptr<CAviMuxInput>> m_Inputs;
    CAviWriter m_Writer;
    bool m_bFinished = false;
};
