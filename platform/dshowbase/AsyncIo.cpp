/*
 * Reads from a CAsyncStream either at once on the caller's thread or through a queue served by one
 * worker. Request puts a read on m_listWork, the worker completes it and moves it to m_listDone,
 * and WaitForNext hands back its result and frees it. m_csLists guards the lists and the count of
 * reads in progress, while manual-reset events tell the threads of work and results. Queued reads
 * progress only after AsyncActive, and after BeginFlush new requests are refused until EndFlush.
 */
#include "AsyncIo.h"

#include <process.h>

CAsyncRequest::CAsyncRequest(CAsyncStream* pStream, LONGLONG llPos, LONG lLength, BOOL bAligned, BYTE* pBuffer,
                             LPVOID pContext, DWORD_PTR dwUser)
    : m_pStream(pStream), m_llPos(llPos), m_lLength(lLength), m_bAligned(bAligned), m_pBuffer(pBuffer),
      m_pContext(pContext), m_dwUser(dwUser), m_hr(S_OK), m_dwActual(0)
{}

HRESULT CAsyncRequest::Complete()
{
    m_dwActual = 0;
    if (m_lLength < 0 || m_llPos < 0)
        return m_hr = E_INVALIDARG;
    if (m_lLength == 0)
        return m_hr = S_OK;
    // The stream has one position shared by the worker and the synchronous readers, so seek and
    // read happen under one lock. If Read returns S_OK with 1000 of 4096 bytes, the result becomes
    // S_FALSE with a count of 1000.
    m_pStream->Lock();
    m_hr = m_pStream->SetPointer(m_llPos);
    if (m_hr == S_OK) {
        m_hr = m_pStream->Read(m_pBuffer, static_cast<DWORD>(m_lLength), m_bAligned, &m_dwActual);
        if (m_dwActual > static_cast<DWORD>(m_lLength))
            m_dwActual = static_cast<DWORD>(m_lLength);
        if (m_hr == S_OK && m_dwActual < static_cast<DWORD>(m_lLength))
            m_hr = S_FALSE;
    }
    m_pStream->Unlock();
    return m_hr;
}

// ---------------------------------------------------------------------------

CAsyncIo::CAsyncIo(CAsyncStream* pStream)
    : m_pStream(pStream), m_bFlushing(FALSE), m_evWork(TRUE), m_evDone(TRUE), m_evAllDone(FALSE), m_evStop(TRUE),
      m_cItemsOut(0), m_bWaiting(FALSE), m_hThread(nullptr)
{}

CAsyncIo::~CAsyncIo()
{
    // The flush empties the work queue and waits for a read in progress, so the thread can then be
    // stopped and the leftover requests freed with no read still using them.
    BeginFlush();
    AsyncInactive();
    EndFlush();
    for (CAsyncRequest* p : m_listDone)
        delete p;
    for (CAsyncRequest* p : m_listWork)
        delete p;
}

LONG CAsyncIo::Alignment() const
{
    DWORD a = m_pStream->Alignment();
    return a ? static_cast<LONG>(a) : 1;
}

HRESULT CAsyncIo::AsyncActive()
{
    CAutoLock lock(&m_csLists);
    if (m_hThread)
        return S_OK;
    m_evStop.Reset();
    uintptr_t h = _beginthreadex(nullptr, 0, InitialThreadProc, this, 0, nullptr);
    if (!h)
        return E_OUTOFMEMORY;
    m_hThread = reinterpret_cast<HANDLE>(h);
    return S_OK;
}

HRESULT CAsyncIo::AsyncInactive()
{
    HANDLE h;
    {
        // The handle is taken under the lock but waited for outside it, since the worker needs
        // m_csLists to finish.
        CAutoLock lock(&m_csLists);
        h = m_hThread;
        m_hThread = nullptr;
    }
    if (!h)
        return S_OK;
    m_evStop.Set();
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    return S_OK;
}

unsigned __stdcall CAsyncIo::InitialThreadProc(void* pv)
{
    return static_cast<CAsyncIo*>(pv)->ThreadProc();
}

DWORD CAsyncIo::ThreadProc()
{
    HANDLE handles[2] = {m_evStop.Handle(), m_evWork.Handle()};
    for (;;) {
        DWORD w = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        // With both events set, the wait reports the lower index, so stopping wins over work.
        if (w != WAIT_OBJECT_0 + 1)
            return 0;
        ProcessRequests();
    }
}

void CAsyncIo::ProcessRequests()
{
    for (;;) {
        CAsyncRequest* pRequest = nullptr;
        {
            CAutoLock lock(&m_csLists);
            if (m_listWork.empty()) {
                // Reset under the same lock as the test; a request queued in between would
                // otherwise lose its wake-up.
                m_evWork.Reset();
                return;
            }
            pRequest = m_listWork.front();
            m_listWork.pop_front();
            // A request being read is in neither list, and this count is how BeginFlush knows of
            // it.
            m_cItemsOut++;
        }
        pRequest->Complete();
        {
            CAutoLock lock(&m_csLists);
            m_listDone.push_back(pRequest);
            m_evDone.Set();
            if (--m_cItemsOut == 0 && m_bWaiting)
                m_evAllDone.Set();
        }
        // m_evStop is manual-reset, so this test leaves it set for ThreadProc, which then ends.
        // Requests not yet read stay queued.
        if (m_evStop.Check())
            return;
    }
}

HRESULT CAsyncIo::Request(LONGLONG llPos, LONG lLength, BOOL bAligned, BYTE* pBuffer, LPVOID pContext, DWORD_PTR dwUser)
{
    if (lLength < 0 || llPos < 0)
        return E_INVALIDARG;
    if (lLength > 0 && !pBuffer)
        return E_POINTER;
    if (bAligned && (!IsAligned(llPos) || !IsAligned(lLength) ||
                     !IsAligned(static_cast<LONGLONG>(reinterpret_cast<ULONG_PTR>(pBuffer)))))
        return VFW_E_BADALIGN;
    CAsyncRequest* pRequest =
        new (std::nothrow) CAsyncRequest(m_pStream, llPos, lLength, bAligned, pBuffer, pContext, dwUser);
    if (!pRequest)
        return E_OUTOFMEMORY;
    CAutoLock lock(&m_csLists);
    // Tested under the lock that guards the list, so no request can slip in behind a flush.
    if (m_bFlushing) {
        delete pRequest;
        return VFW_E_WRONG_STATE;
    }
    m_listWork.push_back(pRequest);
    m_evWork.Set();
    return S_OK;
}

HRESULT CAsyncIo::WaitForNext(DWORD dwTimeout, LPVOID* ppContext, DWORD_PTR* pdwUser, LONG* pcbActual)
{
    if (!ppContext)
        return E_POINTER;
    *ppContext = nullptr;
    if (pcbActual)
        *pcbActual = 0;
    for (;;) {
        // Several waiters may wake for one result; one that finds the list empty waits again with
        // the full timeout.
        if (!m_evDone.Wait(dwTimeout))
            return VFW_E_TIMEOUT;
        CAutoLock lock(&m_csLists);
        CAsyncRequest* pRequest = nullptr;
        if (!m_listDone.empty()) {
            pRequest = m_listDone.front();
            m_listDone.pop_front();
        }
        if (m_listDone.empty() && !m_bFlushing)
            m_evDone.Reset();
        if (pRequest) {
            *ppContext = pRequest->GetContext();
            if (pdwUser)
                *pdwUser = pRequest->GetUser();
            if (pcbActual)
                *pcbActual = pRequest->GetActualLength();
            HRESULT hr = pRequest->GetHResult();
            delete pRequest;
            return hr;
        }
        // During a flush, finished and cancelled requests are handed out first, and only an empty
        // list gives this error.
        if (m_bFlushing)
            return VFW_E_WRONG_STATE;
    }
}

HRESULT CAsyncIo::SyncReadAligned(LONGLONG llPos, LONG lLength, BYTE* pBuffer, LONG* pcbActual, PVOID pvContext)
{
    if (!IsAligned(llPos) || !IsAligned(lLength) ||
        !IsAligned(static_cast<LONGLONG>(reinterpret_cast<ULONG_PTR>(pBuffer))))
        return VFW_E_BADALIGN;
    if (lLength > 0 && !pBuffer)
        return E_POINTER;
    CAsyncRequest request(m_pStream, llPos, lLength, TRUE, pBuffer, pvContext, 0);
    HRESULT hr = request.Complete();
    if (pcbActual)
        *pcbActual = request.GetActualLength();
    return hr;
}

HRESULT CAsyncIo::SyncRead(LONGLONG llPos, LONG lLength, BYTE* pBuffer)
{
    if (lLength > 0 && !pBuffer)
        return E_POINTER;
    if (IsAligned(llPos) && IsAligned(lLength) &&
        IsAligned(static_cast<LONGLONG>(reinterpret_cast<ULONG_PTR>(pBuffer))))
        return SyncReadAligned(llPos, lLength, pBuffer, nullptr, nullptr);
    CAsyncRequest request(m_pStream, llPos, lLength, FALSE, pBuffer, nullptr, 0);
    return request.Complete();
}

HRESULT CAsyncIo::Length(LONGLONG* pllTotal, LONGLONG* pllAvailable)
{
    LONGLONG available = 0;
    LONGLONG total = m_pStream->Size(&available);
    if (pllTotal)
        *pllTotal = total;
    if (pllAvailable)
        *pllAvailable = available;
    return S_OK;
}

HRESULT CAsyncIo::BeginFlush()
{
    CAutoLock lock(&m_csLists);
    m_bFlushing = TRUE;
    while (!m_listWork.empty()) {
        CAsyncRequest* p = m_listWork.front();
        m_listWork.pop_front();
        p->Cancel();
        m_listDone.push_back(p);
    }
    m_evWork.Reset();
    if (m_cItemsOut > 0) {
        m_bWaiting = TRUE;
        // The worker needs the lock to move its request to m_listDone and signal m_evAllDone. No
        // new work can enter meanwhile, as m_bFlushing is already set.
        m_csLists.Unlock();
        m_evAllDone.Wait();
        m_csLists.Lock();
        m_bWaiting = FALSE;
    }
    // While flushing, WaitForNext never blocks.
    m_evDone.Set();
    return S_OK;
}

HRESULT CAsyncIo::EndFlush()
{
    CAutoLock lock(&m_csLists);
    m_bFlushing = FALSE;
    // Results not yet collected keep the event set, so WaitForNext still finds them.
    if (m_listDone.empty())
        m_evDone.Reset();
    if (!m_listWork.empty())
        m_evWork.Set();
    return S_OK;
}
