// Asynchronous reading of a byte stream: requests are queued and served in
// order by a worker thread; synchronous reads run on the caller's thread.
// Aligned requests must have position, length and buffer on the stream's
// alignment.
#pragma once

#include "AMEvent.h"
#include "ComBase.h"
#include "CritSec.h"

#include <deque>

// The stream a reader reads from. Lock and Unlock bracket every
// set-position-and-read pair.
class CAsyncStream {
public:
    virtual ~CAsyncStream() = default;
    // S_OK, or S_FALSE for a position outside the stream.
    virtual HRESULT SetPointer(LONGLONG llPos) = 0;
    // S_OK when all bytes were read, S_FALSE when the stream ended first.
    virtual HRESULT Read(PBYTE pbBuffer, DWORD dwBytesToRead, BOOL bAlign, LPDWORD pdwBytesRead) = 0;
    // The size, and what of it is available now.
    virtual LONGLONG Size(LONGLONG* pSizeAvailable = nullptr) = 0;
    virtual DWORD Alignment() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

class CAsyncIo;

// One read: where, how much, into what, and for whom.
class CAsyncRequest {
public:
    CAsyncRequest(CAsyncStream* pStream, LONGLONG llPos, LONG lLength, BOOL bAligned, BYTE* pBuffer, LPVOID pContext,
                  DWORD_PTR dwUser);
    // Reads from the stream: S_OK, S_FALSE (short), or the stream's failure.
    HRESULT Complete();
    void Cancel() { m_hr = VFW_E_WRONG_STATE; }

    LPVOID GetContext() const { return m_pContext; }
    DWORD_PTR GetUser() const { return m_dwUser; }
    HRESULT GetHResult() const { return m_hr; }
    LONG GetActualLength() const { return static_cast<LONG>(m_dwActual); }

private:
    CAsyncStream* m_pStream;
    LONGLONG m_llPos;
    LONG m_lLength;
    BOOL m_bAligned;
    BYTE* m_pBuffer;
    LPVOID m_pContext;
    DWORD_PTR m_dwUser;
    HRESULT m_hr;
    DWORD m_dwActual;
};

class CAsyncIo {
public:
    explicit CAsyncIo(CAsyncStream* pStream);
    ~CAsyncIo();
    CAsyncIo(const CAsyncIo&) = delete;
    CAsyncIo& operator=(const CAsyncIo&) = delete;

    // Starts and stops the worker (queued requests wait while it is stopped).
    HRESULT AsyncActive();
    HRESULT AsyncInactive();

    // Queues a read; VFW_E_BADALIGN for a misaligned aligned request,
    // VFW_E_WRONG_STATE while flushing.
    HRESULT Request(LONGLONG llPos, LONG lLength, BOOL bAligned, BYTE* pBuffer, LPVOID pContext, DWORD_PTR dwUser);
    // The next finished read, in order: its result (a cancelled one gives
    // VFW_E_WRONG_STATE with its context), VFW_E_TIMEOUT, or
    // VFW_E_WRONG_STATE with no context while flushing and nothing is left.
    HRESULT WaitForNext(DWORD dwTimeout, LPVOID* ppContext, DWORD_PTR* pdwUser, LONG* pcbActual);
    HRESULT SyncReadAligned(LONGLONG llPos, LONG lLength, BYTE* pBuffer, LONG* pcbActual, PVOID pvContext);
    // Any position, length and buffer.
    HRESULT SyncRead(LONGLONG llPos, LONG lLength, BYTE* pBuffer);
    HRESULT Length(LONGLONG* pllTotal, LONGLONG* pllAvailable);

    // Cancels what is queued, waits for reads in progress and makes
    // WaitForNext return until EndFlush.
    HRESULT BeginFlush();
    HRESULT EndFlush();

    LONG Alignment() const;
    BOOL IsAligned(LONGLONG ll) const { return (ll % Alignment()) == 0; }
    BOOL IsFlushing() const { return m_bFlushing; }

private:
    static unsigned __stdcall InitialThreadProc(void* pv);
    DWORD ThreadProc();
    void ProcessRequests();

    CAsyncStream* m_pStream;
    CCritSec m_csLists;
    BOOL m_bFlushing;
    std::deque<CAsyncRequest*> m_listWork;
    std::deque<CAsyncRequest*> m_listDone;
    CAMEvent m_evWork;     // manual: set while work is queued
    CAMEvent m_evDone;     // manual: set while a finished read waits, or flushing
    CAMEvent m_evAllDone;  // a flush waits for the reads in progress
    CAMEvent m_evStop;     // manual: the worker ends
    LONG m_cItemsOut;      // reads the worker has taken and not yet finished
    BOOL m_bWaiting;
    HANDLE m_hThread;
};
