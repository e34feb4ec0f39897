/*
 * Drives the sending end of a connection. CheckConnect fetches the peer's IMemInputPin,
 * CompleteConnect settles an allocator with it, and BreakConnect gives both up again. While the
 * filter is active, Active has committed the allocator, GetDeliveryBuffer takes empty samples from
 * it and Deliver hands them to the peer; Inactive decommits it.
 */
#include "BaseOutputPin.h"
#include "BaseAllocator.h"
#include "DebugTrace.h"

CBaseOutputPin::CBaseOutputPin(const char* pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                               LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_OUTPUT), m_pAllocator(nullptr), m_pInputPin(nullptr)
{}

CBaseOutputPin::~CBaseOutputPin()
{
    if (m_pAllocator) {
        m_pAllocator->Decommit();
        m_pAllocator->Release();
    }
    if (m_pInputPin)
        m_pInputPin->Release();
}

HRESULT CBaseOutputPin::CheckConnect(IPin* pPin)
{
    HRESULT hr = CBasePin::CheckConnect(pPin);
    if (FAILED(hr))
        return hr;
    // Drops the pointer from an earlier check, since the query below overwrites the member and
    // that reference would be lost.
    if (m_pInputPin) {
        m_pInputPin->Release();
        m_pInputPin = nullptr;
    }
    // The reference is kept, not just tested for: DecideAllocator and Deliver use it for as long
    // as the connection lasts.
    if (FAILED(pPin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_pInputPin)))) {
        m_pInputPin = nullptr;
        return VFW_E_NO_TRANSPORT;
    }
    return S_OK;
}

HRESULT CBaseOutputPin::CompleteConnect(IPin*)
{
    // Runs after the peer has accepted the connection. A failure here makes AttemptConnection
    // disconnect the peer again.
    return DecideAllocator(m_pInputPin, &m_pAllocator);
}

HRESULT CBaseOutputPin::BreakConnect()
{
    // Either member may be null, because this also cleans up attempts that failed halfway.
    if (m_pAllocator) {
        // The input pin may not decommit a shared allocator; a committed
        // allocator left behind would keep its memory.
        m_pAllocator->Decommit();
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
    if (m_pInputPin) {
        m_pInputPin->Release();
        m_pInputPin = nullptr;
    }
    return S_OK;
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** ppAlloc)
{
    return CreateMemoryAllocator(ppAlloc);
}

HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc)
{
    if (!pPin || !ppAlloc)
        return E_POINTER;
    if (*ppAlloc) {
        (*ppAlloc)->Release();
        *ppAlloc = nullptr;
    }
    ALLOCATOR_PROPERTIES prop = {};
    // The result is ignored on purpose: a pin without requirements may answer E_NOTIMPL, and prop
    // then stays zero with the alignment raised to 1 below.
    pPin->GetAllocatorRequirements(&prop);
    if (prop.cbAlign == 0)
        prop.cbAlign = 1;

    // Sets up an allocator and tells the input pin; keeps it on success.
    auto settle = [&](HRESULT hr) {
        if (SUCCEEDED(hr) && *ppAlloc) {
            // DecideBufferSize may change the request, so each try gets a fresh copy and the
            // second allocator starts from the input pin's own requirements.
            ALLOCATOR_PROPERTIES request = prop;
            hr = DecideBufferSize(*ppAlloc, &request);
            if (SUCCEEDED(hr))
                hr = pPin->NotifyAllocator(*ppAlloc, FALSE);
            if (SUCCEEDED(hr))
                return S_OK;
        }
        // The pointer is cleared after a failed try, so that the next one starts empty and
        // BreakConnect does not release the same allocator twice.
        if (*ppAlloc) {
            (*ppAlloc)->Release();
            *ppAlloc = nullptr;
        }
        // A call that succeeds but yields no allocator becomes E_FAIL; its success code would
        // otherwise pass for a settled connection.
        return FAILED(hr) ? hr : E_FAIL;
    };
    // The input pin's own allocator first, then one of ours.
    if (SUCCEEDED(settle(pPin->GetAllocator(ppAlloc))))
        return S_OK;
    // When both tries fail, the caller sees the error of this second one.
    HRESULT hr = settle(InitAllocator(ppAlloc));
    if (FAILED(hr))
        DbgLog((LOG_ERROR, 1, "DecideAllocator failed (0x%08lx)", hr));
    return hr;
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
                                          DWORD dwFlags)
{
    if (!ppSample)
        return E_POINTER;
    *ppSample = nullptr;
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    // May wait until a sample is free, unless dwFlags forbids it; decommitting the allocator in
    // Inactive ends the wait with an error.
    return m_pAllocator->GetBuffer(ppSample, pStartTime, pEndTime, dwFlags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* pSample)
{
    if (!m_pInputPin)
        return VFW_E_NOT_CONNECTED;
    // The peer's answer goes back unchanged. S_FALSE means it takes no more samples for now, so
    // callers test for S_OK and not merely for success.
    return m_pInputPin->Receive(pSample);
}

HRESULT CBaseOutputPin::DeliverEndOfStream()
{
    if (!m_Connected)
        return VFW_E_NOT_CONNECTED;
    // Stream control calls are IPin methods and go through m_Connected; samples alone use
    // m_pInputPin.
    return m_Connected->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush()
{
    if (!m_Connected)
        return VFW_E_NOT_CONNECTED;
    return m_Connected->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush()
{
    if (!m_Connected)
        return VFW_E_NOT_CONNECTED;
    return m_Connected->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    if (!m_Connected)
        return VFW_E_NOT_CONNECTED;
    return m_Connected->NewSegment(tStart, tStop, dRate);
}

HRESULT CBaseOutputPin::Active()
{
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    // GetBuffer fails until the allocator is committed, so this must come before the first
    // GetDeliveryBuffer.
    return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive()
{
    m_bRunTimeError = FALSE;
    // An unconnected pin has no allocator, and the caller has to tell this code from a real
    // failure.
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Decommit();
}

STDMETHODIMP CBaseOutputPin::EndOfStream()
{
    // End of stream and flushes travel downstream, from an output pin to an input pin, so one
    // arriving here is a caller's mistake.
    return E_UNEXPECTED;
}

STDMETHODIMP CBaseOutputPin::BeginFlush()
{
    return E_UNEXPECTED;
}

STDMETHODIMP CBaseOutputPin::EndFlush()
{
    return E_UNEXPECTED;
}
