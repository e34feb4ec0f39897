/*
 * CallWorker stores a command, raises m_EventSend and blocks until the worker's Reply raises
 * m_EventComplete or the thread ends. The send event is manual-reset, so a command stays visible
 * to CheckRequest and GetRequest until Reply clears it. m_AccessLock admits one caller at a time,
 * so a single parameter and a single return value are enough.
 */
#include "AMThread.h"

#include <process.h>

CAMThread::CAMThread(HRESULT* phr)
    : m_hThread(nullptr), m_EventSend(TRUE, phr), m_EventComplete(FALSE, phr), m_dwParam(0), m_dwReturnVal(0),
      m_posted(FALSE)
{}

CAMThread::~CAMThread()
{
    Close();
}

unsigned __stdcall CAMThread::InitialThreadProc(void* pv)
{
    CAMThread* pThread = static_cast<CAMThread*>(pv);
    HRESULT hrCo = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    DWORD rc = pThread->ThreadProc();
    if (SUCCEEDED(hrCo))
        CoUninitialize();
    return rc;
}

BOOL CAMThread::Create()
{
    CAutoLock lock(&m_AccessLock);
    if (ThreadExists())
        return FALSE;
    uintptr_t h = _beginthreadex(nullptr, 0, InitialThreadProc, this, 0, nullptr);
    if (!h)
        return FALSE;
    m_hThread = reinterpret_cast<HANDLE>(h);
    return TRUE;
}

DWORD CAMThread::CallWorker(DWORD dwParam)
{
    CAutoLock lock(&m_AccessLock);
    if (!ThreadExists())
        return static_cast<DWORD>(E_FAIL);
    m_dwParam = dwParam;
    InterlockedExchange(&m_posted, TRUE);
    m_EventSend.Set();
    // The worker may end instead of replying (a thread procedure that
    // returns on a command): do not wait for a reply that cannot come.
    HANDLE handles[2] = {m_EventComplete.Handle(), m_hThread};
    DWORD w = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    if (w != WAIT_OBJECT_0) {
        InterlockedExchange(&m_posted, FALSE);
        m_EventSend.Reset();
        return static_cast<DWORD>(E_FAIL);
    }
    return m_dwReturnVal;
}

void CAMThread::Close()
{
    // The exchange lets only one caller take the handle, so it is closed once. The worker must
    // already have been told to end, or the wait lasts forever.
    HANDLE h = InterlockedExchangePointer(&m_hThread, nullptr);
    if (h) {
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    }
}

DWORD CAMThread::GetRequest()
{
    m_EventSend.Wait();
    return m_dwParam;
}

BOOL CAMThread::CheckRequest(DWORD* pParam)
{
    if (!m_posted)
        return FALSE;
    if (WaitForSingleObject(m_EventSend.Handle(), 0) != WAIT_OBJECT_0)
        return FALSE;
    if (pParam)
        *pParam = m_dwParam;
    return TRUE;
}

void CAMThread::Reply(DWORD dw)
{
    m_dwReturnVal = dw;
    // The pending state is cleared before the caller wakes; otherwise its next command could be
    // wiped by this reset.
    InterlockedExchange(&m_posted, FALSE);
    m_EventSend.Reset();
    m_EventComplete.Set();
}
