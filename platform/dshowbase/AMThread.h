// A worker thread with a command/reply channel: the owner posts one command
// at a time with CallWorker and waits for the worker's Reply.
#pragma once

#include "AMEvent.h"
#include "CritSec.h"

class CAMThread {
public:
    explicit CAMThread(HRESULT* phr = nullptr);
    virtual ~CAMThread();
    CAMThread(const CAMThread&) = delete;
    CAMThread& operator=(const CAMThread&) = delete;

    // Starts the thread; FALSE when it runs already or cannot be started.
    BOOL Create();
    // Posts a command and waits for its reply; E_FAIL without a thread.
    DWORD CallWorker(DWORD dwParam);
    // Waits for the thread to end and closes its handle.
    void Close();
    BOOL ThreadExists() const { return m_hThread != nullptr; }
    HANDLE GetThreadHandle() const { return m_hThread; }

    // Worker side. A posted command stays pending (its event signalled)
    // until the worker replies, so CheckRequest may look at it first and
    // GetRequest take it afterwards. CheckRequest reads a flag before it
    // looks at the event: workers ask it once per sample or per pass, and
    // under Wine every look at an event is a round trip to the server.
    DWORD GetRequest();
    BOOL CheckRequest(DWORD* pParam);
    void Reply(DWORD dw);
    // Signalled while a command is pending: lets blocking work end early.
    HANDLE GetRequestHandle() const { return m_EventSend.Handle(); }
    DWORD GetRequestParam() const { return m_dwParam; }

    // Serialises callers of CallWorker; held for the whole call.
    CCritSec m_AccessLock;
    // Free for the worker's own use.
    CCritSec m_WorkerLock;

protected:
    virtual DWORD ThreadProc() = 0;
    HANDLE m_hThread;

private:
    static unsigned __stdcall InitialThreadProc(void* pv);

    CAMEvent m_EventSend;
    CAMEvent m_EventComplete;
    DWORD m_dwParam;
    DWORD m_dwReturnVal;
    volatile LONG m_posted;  // from posting a command until its reply
};
