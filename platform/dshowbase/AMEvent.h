// A Win32 event owned by an object.
#pragma once

#include <windows.h>

class CAMEvent {
public:
    // Auto-reset unless fManualReset; created non-signalled. A creation
    // failure is reported through phr when given.
    explicit CAMEvent(BOOL fManualReset = FALSE, HRESULT* phr = nullptr);
    ~CAMEvent();
    CAMEvent(const CAMEvent&) = delete;
    CAMEvent& operator=(const CAMEvent&) = delete;

    operator HANDLE() const { return m_hEvent; }
    HANDLE Handle() const { return m_hEvent; }
    void Set() { SetEvent(m_hEvent); }
    void Reset() { ResetEvent(m_hEvent); }
    // TRUE when the event was (or became) signalled within the time.
    BOOL Wait(DWORD dwTimeout = INFINITE) { return WaitForSingleObject(m_hEvent, dwTimeout) == WAIT_OBJECT_0; }
    // Non-blocking test (consumes the signal of an auto-reset event).
    BOOL Check() { return Wait(0); }

private:
    HANDLE m_hEvent;
};
