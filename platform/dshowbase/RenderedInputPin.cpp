/*
 * Two flags link streaming to state changes: EndOfStream sets the first, and EndOfStream or Run
 * then calls DoCompleteHandling, which sets the second when it sends the event.
 */
#include "RenderedInputPin.h"

CRenderedInputPin::CRenderedInputPin(const char* pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                                     LPCWSTR pName)
    : CBaseInputPin(pObjectName, pFilter, pLock, phr, pName), m_bAtEndOfStream(FALSE), m_bCompleteNotified(FALSE)
{}

STDMETHODIMP CRenderedInputPin::EndOfStream()
{
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    // Set before the state is looked at, so that a filter not yet running leaves the mark for Run
    // to find.
    m_bAtEndOfStream = TRUE;
    if (m_pFilter->State() == State_Running)
        DoCompleteHandling();
    return S_OK;
}

STDMETHODIMP CRenderedInputPin::EndFlush()
{
    CAutoLock lock(m_pLock);
    m_bAtEndOfStream = FALSE;
    m_bCompleteNotified = FALSE;
    return CBaseInputPin::EndFlush();
}

HRESULT CRenderedInputPin::Active()
{
    m_bAtEndOfStream = FALSE;
    m_bCompleteNotified = FALSE;
    return CBaseInputPin::Active();
}

HRESULT CRenderedInputPin::Run(REFERENCE_TIME tStart)
{
    // Must come before DoCompleteHandling, which would otherwise do nothing after an earlier run
    // had reported completion.
    m_bCompleteNotified = FALSE;
    if (m_bAtEndOfStream)
        DoCompleteHandling();
    return CBaseInputPin::Run(tStart);
}

void CRenderedInputPin::DoCompleteHandling()
{
    if (m_bCompleteNotified)
        return;
    m_bCompleteNotified = TRUE;
    m_pFilter->NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(m_pFilter)));
}
