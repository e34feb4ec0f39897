// A reader filter: one output pin that serves IAsyncReader over a
// CAsyncStream. It connects only to a pin that asks for IAsyncReader while
// connecting, and offers the filter's one media type.
#pragma once

#include "AsyncIo.h"
#include "BaseFilter.h"
#include "BasePin.h"

class CAsyncReader;

class CAsyncOutputPin : public IAsyncReader, public CBasePin {
public:
    CAsyncOutputPin(HRESULT* phr, CAsyncReader* pReader, CAsyncIo* pIo, CCritSec* pLock);

    DECLARE_IUNKNOWN
    // Notes that the peer asked for IAsyncReader.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // The filter's type at position 0; accepted when the major types are
    // equal and the subtypes too (any subtype when the filter's is null).
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT CheckMediaType(const CMediaType* pType) override;
    HRESULT CheckConnect(IPin* pPin) override;
    // VFW_E_NO_TRANSPORT unless the peer asked for IAsyncReader.
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT BreakConnect() override;
    // The worker runs while the filter is paused or running.
    HRESULT Active() override;
    HRESULT Inactive() override;

    // IAsyncReader. Sample times carry byte positions × 10,000,000.
    STDMETHODIMP RequestAllocator(IMemAllocator* pPreferred, ALLOCATOR_PROPERTIES* pProps,
                                  IMemAllocator** ppActual) override;
    STDMETHODIMP Request(IMediaSample* pSample, DWORD_PTR dwUser) override;
    STDMETHODIMP WaitForNext(DWORD dwTimeout, IMediaSample** ppSample, DWORD_PTR* pdwUser) override;
    STDMETHODIMP SyncReadAligned(IMediaSample* pSample) override;
    STDMETHODIMP SyncRead(LONGLONG llPosition, LONG lLength, BYTE* pBuffer) override;
    STDMETHODIMP Length(LONGLONG* pTotal, LONGLONG* pAvailable) override;
    // IAsyncReader's flush; an output pin takes no IPin flush, so both
    // interfaces share these.
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

private:
    // Byte range of a sample's times, cut at the end of the stream (rounded
    // up to the alignment, so an aligned read may return less), and its buffer.
    HRESULT SampleRange(IMediaSample* pSample, LONGLONG* pllPos, LONG* plLength, BYTE** ppBuffer);

    CAsyncReader* m_pReader;
    CAsyncIo* m_pIo;
    BOOL m_bQueriedForAsyncReader;
};

class CAsyncReader : public CBaseFilter {
public:
    // The stream is the derived filter's; the reader only reads it.
    CAsyncReader(const char* pName, LPUNKNOWN pUnk, CAsyncStream* pStream, HRESULT* phr, REFCLSID clsid = GUID_NULL);
    ~CAsyncReader() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;

    // The type the pin offers (an empty type until the derived filter sets one).
    const CMediaType* LoadType() const { return &m_mt; }

protected:
    CCritSec m_csFilter;
    CAsyncIo m_Io;
    CAsyncOutputPin m_OutputPin;
    CMediaType m_mt;
};
