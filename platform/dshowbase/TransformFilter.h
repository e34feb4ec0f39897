// A filter with one input and one output pin that turns every input sample
// into one output sample. Derived filters supply the type checks, the
// buffer sizing and Transform; the base runs the streaming path.
//
// Locks: m_csFilter guards state changes and negotiation; m_csReceive is
// held by the input pin around Receive and EndOfStream (the streaming
// thread), and by Stop and Pause when they start or stop streaming.
// Flushing takes only m_csFilter, so that it can release a blocked Receive.
#pragma once

#include "BaseFilter.h"
#include "BaseInputPin.h"
#include "BaseOutputPin.h"

class CTransformFilter;

class CTransformInputPin : public CBaseInputPin {
public:
    CTransformInputPin(const char* pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr, LPCWSTR pName);

    STDMETHODIMP QueryId(LPWSTR* Id) override;

    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    // The filter's CheckInputType, and CheckTransform against the output
    // type once the output is connected.
    HRESULT CheckMediaType(const CMediaType* mtIn) override;
    HRESULT SetMediaType(const CMediaType* mt) override;
    // Proposes no types of its own.
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;

    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    CMediaType& CurrentMediaType() { return m_mt; }

protected:
    // Flushing passes through only when both pins are connected.
    bool BothConnected() const;

    CTransformFilter* m_pTransformFilter;
};

class CTransformOutputPin : public CBaseOutputPin {
public:
    CTransformOutputPin(const char* pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr, LPCWSTR pName);
    ~CTransformOutputPin() override;

    // IMediaSeeking and IMediaPosition go upstream through a pass-through.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP QueryId(LPWSTR* Id) override;

    // The input must be connected first.
    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT CheckMediaType(const CMediaType* mtOut) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;

    // Quality messages from downstream: the filter's AlterQuality, else upstream.
    STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;

    CMediaType& CurrentMediaType() { return m_mt; }

protected:
    IUnknown* m_pPosition;
    // Guards only the lazy creation of m_pPosition. Not the filter's lock:
    // a downstream filter asks for the seeking interface from inside this
    // filter's end of stream, while Stop holds the filter's lock and waits
    // for that very end of stream to return.
    CCritSec m_csPosition;
    CTransformFilter* m_pTransformFilter;
};

class CTransformFilter : public CBaseFilter {
public:
    CTransformFilter(const char* pName, LPUNKNOWN pUnk, REFCLSID clsid);
    ~CTransformFilter() override;

    // The pins are made on first use unless a derived constructor made its own.
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    LPAMOVIESETUP_FILTER GetSetupData() override;

    // One input sample into one output sample: S_OK delivers it, S_FALSE
    // skips it (quality), failures stop the stream. E_UNEXPECTED here, for
    // filters that override Receive instead.
    virtual HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut);
    virtual HRESULT CheckInputType(const CMediaType* mtIn) = 0;
    virtual HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) = 0;
    virtual HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) = 0;
    virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) = 0;
    // Around streaming: called with both locks held when the filter leaves
    // and returns to the stopped state.
    virtual HRESULT StartStreaming();
    virtual HRESULT StopStreaming();
    // S_FALSE passes the message upstream.
    virtual HRESULT AlterQuality(Quality q);
    virtual HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt);
    virtual HRESULT CheckConnect(PIN_DIRECTION dir, IPin* pPin);
    virtual HRESULT BreakConnect(PIN_DIRECTION dir);
    virtual HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* pReceivePin);
    // The base path: samples of other streams go straight through; media
    // samples get an output sample prepared from them, Transform, Deliver.
    virtual HRESULT Receive(IMediaSample* pSample);
    virtual HRESULT EndOfStream();
    virtual HRESULT BeginFlush();
    virtual HRESULT EndFlush();
    virtual HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

    CTransformInputPin* InputPin() const { return m_pInput; }
    CTransformOutputPin* OutputPin() const { return m_pOutput; }

protected:
    // A delivery buffer carrying the input sample's times, sync point,
    // preroll, discontinuity (also after a skipped sample) and media times.
    HRESULT InitializeOutputSample(IMediaSample* pSample, IMediaSample** ppOutSample);

    friend class CTransformInputPin;
    friend class CTransformOutputPin;

    BOOL m_bEOSDelivered;
    BOOL m_bSampleSkipped;
    BOOL m_bQualityChanged;
    CCritSec m_csFilter;
    CCritSec m_csReceive;
    CTransformInputPin* m_pInput;
    CTransformOutputPin* m_pOutput;
};
