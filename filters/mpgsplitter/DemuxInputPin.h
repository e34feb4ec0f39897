// The splitter's pull-mode input pin: it takes the upstream pin's
// IAsyncReader and, when the connection completes, lets the filter build
// its output pins over it.
#pragma once

#include <DShowBase.h>

class DemuxFilterBase;

class DemuxInputPin : public CBasePin {
public:
    DemuxInputPin(DemuxFilterBase* filter, CCritSec* lock, HRESULT* phr);
    ~DemuxInputPin() override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT BreakConnect() override;

    STDMETHODIMP EndOfStream() override { return S_OK; }
    STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }

    // The upstream reader (no reference added), or null while unconnected.
    IAsyncReader* Reader() const { return m_reader; }

private:
    DemuxFilterBase* m_demuxFilter;
    IAsyncReader* m_reader = nullptr;  // holds a reference
};
