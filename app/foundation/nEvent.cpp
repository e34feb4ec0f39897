/*
 * Wraps a platform event handle from creation to closing, tracing each operation before it is
 * passed to the platform.
 */
#include "nEvent.h"

#include "DebugTrace.h"

namespace {

unsigned int Number(HANDLE handle)
{
    return static_cast<unsigned int>(reinterpret_cast<UINT_PTR>(handle));
}

}  // namespace

nEvent::nEvent(bool manualReset) : m_hEvent(CreateEventA(nullptr, manualReset ? TRUE : FALSE, FALSE, nullptr))
{
    DbgLog((LOG_LOCKING, 2, "nEvent Created %ul", Number(m_hEvent)));
}

nEvent::~nEvent()
{
    if (m_hEvent)
        CloseHandle(m_hEvent);
    DbgLog((LOG_LOCKING, 2, "nEvent Destroyed %ul", Number(m_hEvent)));
}

BOOL nEvent::Set()
{
    DbgLog((LOG_LOCKING, 3, "nEvent Set %ul", Number(m_hEvent)));
    return SetEvent(m_hEvent);
}

BOOL nEvent::Reset()
{
    DbgLog((LOG_LOCKING, 3, "nEvent Reset %ul", Number(m_hEvent)));
    return ResetEvent(m_hEvent);
}

bool nEvent::Wait(DWORD timeout)
{
    DbgLog((LOG_LOCKING, 3, "nEvent Wait %ul", Number(m_hEvent)));
    // A time-out and a failed wait both give false. With an automatic-reset event, a successful
    // wait also consumes the signal, so one Set releases one waiter.
    return WaitForSingleObject(m_hEvent, timeout) == WAIT_OBJECT_0;
}
