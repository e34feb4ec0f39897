// The multiplexer's two input pins: rendered pins whose samples go to the
// file writer under a receive lock of their own, and whose end of stream,
// flush and run report to the filter's completion and sync state.
#pragma once

#include <CritSec.h>
#include <RenderedInputPin.h>

class CFilterMP4Muxer;

class CMuxRenderedPin : public CRenderedInputPin {
public:
    CMuxRenderedPin(const char* objectName, CFilterMP4Muxer* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name);
    ~CMuxRenderedPin() override;

    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    HRESULT Run(REFERENCE_TIME start) override;
    HRESULT CompleteConnect(IPin* receivePin) override { return CRenderedInputPin::CompleteConnect(receivePin); }

    // Completion flags, which the filter sets for both pins at once.
    void SetCompleteNotified(BOOL notified) { m_bCompleteNotified = notified; }

protected:
    // The sample's way into the writer; nothing in this class.
    virtual HRESULT ProcessSample(IMediaSample* sample);
    // Tells the writer the stream ended; nothing in this class.
    virtual void ProcessEndOfStream() {}

    CFilterMP4Muxer* m_muxer;
    CCritSec m_receiveLock;
};

class CVideoInputPin : public CMuxRenderedPin {
public:
    CVideoInputPin(CFilterMP4Muxer* filter, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;

protected:
    HRESULT ProcessSample(IMediaSample* sample) override;
    void ProcessEndOfStream() override;
};

class CAudioInputPin : public CMuxRenderedPin {
public:
    CAudioInputPin(CFilterMP4Muxer* filter, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;

protected:
    HRESULT ProcessSample(IMediaSample* sample) override;
    void ProcessEndOfStream() override;
};
