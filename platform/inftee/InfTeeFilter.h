// The infinite pin tee: one input of any type and as many outputs as
// downstream connects; a new output appears whenever the last free one
// connects. Each connected output gets its own copy of every sample (with
// its times and flags) and every stream event, in pin order.
#pragma once

#include <DShowBase.h>

#include <vector>

class InfTeeFilter;

class TeeInputPin : public CBaseInputPin {
public:
    TeeInputPin(InfTeeFilter* filter, HRESULT* phr);

    // Any type while no output is connected, else one every output accepts.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

private:
    InfTeeFilter* m_tee;
};

class TeeOutputPin : public CBaseOutputPin {
public:
    TeeOutputPin(InfTeeFilter* filter, HRESULT* phr, LPCWSTR name);
    ~TeeOutputPin() override;

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // The input must be connected first; the output carries its type.
    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    // Upstream's quality messages are not ours to change.
    STDMETHODIMP Notify(IBaseFilter*, Quality) override { return S_OK; }

    // A copy of the sample on this pin's allocator, delivered.
    HRESULT DeliverCopy(IMediaSample* pSample);

private:
    InfTeeFilter* m_tee;
    IUnknown* m_pPosition = nullptr;
    // Guards only the lazy creation of m_pPosition: downstream filters ask
    // for seeking from inside the tee's end of stream, while Stop holds the
    // filter's lock waiting for it.
    CCritSec m_csPosition;
};

class InfTeeFilter : public CBaseFilter {
public:
    explicit InfTeeFilter(LPUNKNOWN outer, HRESULT* phr);
    ~InfTeeFilter() override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    TeeInputPin* Input() const { return m_input; }

private:
    friend class TeeInputPin;
    friend class TeeOutputPin;

    // Called when an output connects: keeps one free output at the end.
    void AddFreeOutput();
    // The connected outputs, in pin order (under m_csFilter).
    std::vector<TeeOutputPin*> ConnectedOutputs();

    CCritSec m_csFilter;
    CCritSec m_csReceive;  // serialises the streaming calls
    TeeInputPin* m_input = nullptr;
    std::vector<TeeOutputPin*> m_outputs;
    int m_nextNumber = 1;
};
