// nEvent: a Win32 event whose life and use are written to the debug trace
// (category LOCKING: creation and destruction at level 2, set, reset and
// wait at level 3, each with the handle as an unsigned number). The one
// cross-thread facility of the foundation: the platform event itself is the
// synchronisation, so one object may be set on one thread and waited on in
// another.
//
//   nEvent done(true);          // manual reset, not signalled
//   done.Set();                 // on the worker
//   if (done.Wait(5000)) ...    // on the UI thread: true only when signalled
#pragma once

#include <windows.h>

class nEvent {
public:
    explicit nEvent(bool manualReset);
    nEvent(const nEvent&) = delete;
    nEvent& operator=(const nEvent&) = delete;
    virtual ~nEvent();

    BOOL Set();
    BOOL Reset();
    // True only when the event was signalled within the time-out (ms).
    bool Wait(DWORD timeout);
    HANDLE GetHandle() const { return m_hEvent; }

private:
    // Null when the platform refused to make the event; every call then
    // fails through the platform.
    HANDLE m_hEvent;
};
