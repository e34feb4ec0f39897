/*
 * Creates the event and closes it again; an earlier failure in phr is kept.
 */
#include "AMEvent.h"

CAMEvent::CAMEvent(BOOL fManualReset, HRESULT* phr) : m_hEvent(CreateEventA(nullptr, fManualReset, FALSE, nullptr))
{
    if (!m_hEvent && phr && SUCCEEDED(*phr))
        *phr = E_OUTOFMEMORY;
}

CAMEvent::~CAMEvent()
{
    if (m_hEvent)
        CloseHandle(m_hEvent);
}
