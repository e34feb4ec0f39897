// Allocators: the bookkeeping every allocator shares (properties, commit and
// decommit, the free list and waiting for a free buffer) and the memory
// allocator that backs its samples with one block of memory.
#pragma once

#include "ComBase.h"
#include "CritSec.h"
#include "MediaSample.h"

// Singly linked list of free samples (linked through the samples).
class CSampleList {
public:
    CSampleList() : m_List(nullptr), m_nOnList(0) {}
    int GetCount() const { return m_nOnList; }
    CMediaSample* Head() const { return m_List; }
    static CMediaSample* Next(CMediaSample* pSample) { return pSample->m_pNext; }
    void Add(CMediaSample* pSample);
    CMediaSample* RemoveHead();
    void Remove(CMediaSample* pSample);

private:
    CMediaSample* m_List;
    int m_nOnList;
};

class CBaseAllocator : public CUnknown, public IMemAllocator {
public:
    CBaseAllocator(const char* pName, LPUNKNOWN pUnk, HRESULT* phr);
    ~CBaseAllocator() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* pProps) override;
    STDMETHODIMP Commit() override;
    STDMETHODIMP Decommit() override;
    // Waits for a free sample unless AM_GBF_NOWAIT; VFW_E_NOT_COMMITTED when
    // not committed (also for a caller that was waiting when it decommitted).
    STDMETHODIMP GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
                           DWORD dwFlags) override;
    STDMETHODIMP ReleaseBuffer(IMediaSample* pBuffer) override;

    BOOL IsCommitted() const { return m_bCommitted; }
    int FreeCount() const { return m_lFree.GetCount(); }
    LONG AllocatedCount() const { return m_lAllocated; }

protected:
    // Makes the samples for the current properties. The base's answer:
    // VFW_E_SIZENOTSET without properties, S_FALSE when the samples made
    // before still fit (nothing to do), S_OK when the derived allocator
    // must (re)allocate.
    virtual HRESULT Alloc();
    // Called when decommitted and every sample is back; may keep memory.
    virtual void Free() = 0;

    CCritSec m_Lock;
    CSampleList m_lFree;
    HANDLE m_hSem;  // released once per waiter when a sample comes back
    LONG m_lWaiting;
    LONG m_lCount;  // properties as set
    LONG m_lSize;
    LONG m_lAlignment;
    LONG m_lPrefix;
    LONG m_lAllocated;  // samples made
    BOOL m_bChanged;    // properties changed since the samples were made
    BOOL m_bCommitted;
    BOOL m_bDecommitInProgress;

private:
    void WakeWaiters();
};

class CMemAllocator : public CBaseAllocator {
public:
    CMemAllocator(const char* pName, LPUNKNOWN pUnk, HRESULT* phr);
    ~CMemAllocator() override;

    // The alignment must be a power of two; the buffer size is rounded so
    // that prefix + size is a multiple of it.
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;

    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

protected:
    HRESULT Alloc() override;
    void Free() override;
    // Deletes the samples and the memory block.
    void ReallyFree();

    LPBYTE m_pBuffer;
};

// A new memory allocator with one reference, as IMemAllocator.
HRESULT CreateMemoryAllocator(IMemAllocator** ppAllocator);
