// An input pin that receives samples through IMemInputPin: allocator
// negotiation, the streaming-state and sample-property checks of Receive,
// flushing and end of stream.
#pragma once

#include "BasePin.h"

class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
    CBaseInputPin(const char* pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName);
    ~CBaseInputPin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IMemInputPin
    // Hands out the pin's own memory allocator (made on first use).
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
    // The checks every Receive starts with: the pin must be streaming and a
    // sample that changes the type must carry one the pin accepts (else a
    // run-time error that aborts the graph). Reads the sample properties
    // that SampleProps returns. Derived pins call this first and go on only
    // after S_OK.
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed) override;
    // S_OK when a downstream Receive may block (or the filter renders).
    STDMETHODIMP ReceiveCanBlock() override;

    // IPin: flushing sets the state that makes Receive answer S_FALSE.
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    HRESULT BreakConnect() override;
    // Decommits the allocator, which wakes an upstream thread waiting for a buffer.
    HRESULT Inactive() override;

    // S_OK while samples may be received; S_FALSE while flushing,
    // VFW_E_WRONG_STATE when stopped, VFW_E_RUNTIME_ERROR after a run-time error.
    virtual HRESULT CheckStreaming();
    // Passes a quality message upstream.
    HRESULT PassNotify(Quality& q);
    STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;

    BOOL IsReadOnly() const { return m_bReadOnly; }
    BOOL IsFlushing() const { return m_bFlushing; }
    // Properties of the sample in the current Receive.
    AM_SAMPLE2_PROPERTIES* SampleProps() { return &m_SampleProps; }
    IMemAllocator* Allocator() const { return m_pAllocator; }

protected:
    IMemAllocator* m_pAllocator;
    BOOL m_bReadOnly;
    volatile BOOL m_bFlushing;
    AM_SAMPLE2_PROPERTIES m_SampleProps;
};
