/*
 * Accepts any media type and lets the upstream pin's IAsyncReader decide whether a connection is
 * possible. CheckConnect only probes for the interface, while CompleteConnect queries it again and
 * keeps the reference before calling the filter. BreakConnect removes the filter's output pins
 * first and gives up the reader last.
 */
#include "DemuxInputPin.h"

#include "DemuxFilterBase.h"

DemuxInputPin::DemuxInputPin(DemuxFilterBase* filter, CCritSec* lock, HRESULT* phr)
    : CBasePin(NAME("DemuxInputPin"), filter, lock, phr, L"Input", PINDIR_INPUT), m_demuxFilter(filter)
{}

DemuxInputPin::~DemuxInputPin()
{
    if (m_reader)
        m_reader->Release();
}

HRESULT DemuxInputPin::CheckMediaType(const CMediaType*)
{
    return S_OK;
}

HRESULT DemuxInputPin::CheckConnect(IPin* pPin)
{
    HRESULT hr = CBasePin::CheckConnect(pPin);
    if (FAILED(hr))
        return hr;
    IAsyncReader* reader = nullptr;
    if (FAILED(pPin->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader))) || !reader)
        return E_NOINTERFACE;
    reader->Release();
    return S_OK;
}

HRESULT DemuxInputPin::CompleteConnect(IPin* pReceivePin)
{
    if (!pReceivePin)
        return E_POINTER;
    // A reader kept from an earlier connection is released first; overwriting the pointer would
    // leak its reference.
    if (m_reader) {
        m_reader->Release();
        m_reader = nullptr;
    }
    if (FAILED(pReceivePin->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&m_reader))) || !m_reader) {
        m_reader = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT hr = m_demuxFilter->CompleteInputConnection();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT DemuxInputPin::BreakConnect()
{
    m_demuxFilter->RemoveOutputPins();
    if (m_reader) {
        m_reader->Release();
        m_reader = nullptr;
    }
    return S_OK;
}
