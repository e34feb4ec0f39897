/*
 * Hands out media samples from a free list and takes them back, with commit and decommit deciding
 * when samples may be had. SetProperties records sizes, Commit calls the virtual Alloc to build
 * samples, and GetBuffer and ReleaseBuffer then move them off and onto the list. A decommit with
 * samples still out is finished by the ReleaseBuffer that brings back the last one. m_Lock guards
 * the list, counters and flags, while the semaphore wakes callers waiting for a sample.
 * CMemAllocator carves its samples from one block, which it keeps across decommits.
 */
#include "BaseAllocator.h"
#include "DebugTrace.h"

void CSampleList::Add(CMediaSample* pSample)
{
    // Samples go on and come off at the head, so the one returned last is reused first.
    pSample->m_pNext = m_List;
    m_List = pSample;
    m_nOnList++;
}

CMediaSample* CSampleList::RemoveHead()
{
    CMediaSample* pSample = m_List;
    if (pSample) {
        m_List = pSample->m_pNext;
        pSample->m_pNext = nullptr;
        m_nOnList--;
    }
    return pSample;
}

void CSampleList::Remove(CMediaSample* pSample)
{
    // Walking the links rather than the samples lets the head be unlinked like any other entry. A
    // sample that isn't on the list changes nothing.
    for (CMediaSample** pp = &m_List; *pp; pp = &(*pp)->m_pNext) {
        if (*pp == pSample) {
            *pp = pSample->m_pNext;
            pSample->m_pNext = nullptr;
            m_nOnList--;
            return;
        }
    }
}

CBaseAllocator::CBaseAllocator(const char* pName, LPUNKNOWN pUnk, HRESULT* phr)
    : CUnknown(pName, pUnk), m_hSem(CreateSemaphoreA(nullptr, 0, 0x7FFFFFFF, nullptr)), m_lWaiting(0), m_lCount(0),
      m_lSize(0), m_lAlignment(0), m_lPrefix(0), m_lAllocated(0), m_bChanged(FALSE), m_bCommitted(FALSE),
      m_bDecommitInProgress(FALSE)
{
    if (!m_hSem && phr)
        *phr = E_OUTOFMEMORY;
}

CBaseAllocator::~CBaseAllocator()
{
    if (m_hSem)
        CloseHandle(m_hSem);
}

STDMETHODIMP CBaseAllocator::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IMemAllocator)
        return GetInterface(static_cast<IMemAllocator*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual)
{
    if (!pRequest || !pActual)
        return E_POINTER;
    CAutoLock lock(&m_Lock);
    if (m_bCommitted)
        return VFW_E_ALREADY_COMMITTED;
    // Samples still out use the old layout, so the properties can't change until every one is
    // back, even after Decommit.
    if (m_lAllocated != m_lFree.GetCount())
        return VFW_E_BUFFERS_OUTSTANDING;
    if (pRequest->cBuffers < 0 || pRequest->cbBuffer < 0 || pRequest->cbPrefix < 0 || pRequest->cbAlign < 0)
        return E_INVALIDARG;
    pActual->cBuffers = m_lCount = pRequest->cBuffers;
    pActual->cbBuffer = m_lSize = pRequest->cbBuffer;
    pActual->cbAlign = m_lAlignment = pRequest->cbAlign;
    pActual->cbPrefix = m_lPrefix = pRequest->cbPrefix;
    // Set even when the values are the same as before, so the next Commit rebuilds the samples.
    m_bChanged = TRUE;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES* pActual)
{
    if (!pActual)
        return E_POINTER;
    CAutoLock lock(&m_Lock);
    pActual->cBuffers = m_lCount;
    pActual->cbBuffer = m_lSize;
    pActual->cbAlign = m_lAlignment;
    pActual->cbPrefix = m_lPrefix;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::Commit()
{
    CAutoLock lock(&m_Lock);
    if (m_bCommitted)
        return S_OK;
    // Committing again before the last samples came back keeps them.
    if (m_bDecommitInProgress) {
        m_bDecommitInProgress = FALSE;
        m_bCommitted = TRUE;
        return S_OK;
    }
    // S_FALSE from Alloc, meaning the existing samples still fit, passes as success here.
    HRESULT hr = Alloc();
    if (FAILED(hr)) {
        DbgLog((LOG_ERROR, 1, "Allocator commit failed (0x%08lx)", hr));
        return hr;
    }
    m_bCommitted = TRUE;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::Decommit()
{
    CAutoLock lock(&m_Lock);
    if (!m_bCommitted)
        return S_OK;
    // Cleared before the waiters are woken: each loops in GetBuffer, finds the allocator
    // uncommitted and returns VFW_E_NOT_COMMITTED.
    m_bCommitted = FALSE;
    if (m_lFree.GetCount() < m_lAllocated)
        m_bDecommitInProgress = TRUE;
    else
        Free();
    WakeWaiters();
    return S_OK;
}

// Call with m_Lock held. Zeroing the count along with the release keeps ReleaseBuffer from
// signalling again for waiters already woken.
void CBaseAllocator::WakeWaiters()
{
    if (m_lWaiting > 0) {
        ReleaseSemaphore(m_hSem, m_lWaiting, nullptr);
        m_lWaiting = 0;
    }
}

HRESULT CBaseAllocator::Alloc()
{
    if (m_lCount <= 0 || m_lSize <= 0 || m_lAlignment <= 0)
        return VFW_E_SIZENOTSET;
    if (!m_bChanged && m_lAllocated == m_lCount && m_lFree.GetCount() == m_lAllocated)
        return S_FALSE;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME*, REFERENCE_TIME*, DWORD dwFlags)
{
    if (!ppBuffer)
        return E_POINTER;
    *ppBuffer = nullptr;
    CMediaSample* pSample = nullptr;
    for (;;) {
        {
            // The lock covers only this block. Holding it through the wait below would keep
            // ReleaseBuffer from ever returning a sample.
            CAutoLock lock(&m_Lock);
            if (!m_bCommitted)
                return VFW_E_NOT_COMMITTED;
            pSample = m_lFree.RemoveHead();
            if (!pSample) {
                if (dwFlags & AM_GBF_NOWAIT)
                    return VFW_E_TIMEOUT;
                // Counted under the same lock that found the list empty. A sample returned before
                // the wait begins therefore leaves a semaphore count behind, and the wake-up isn't
                // lost.
                m_lWaiting++;
            }
        }
        if (pSample)
            break;
        // Waking promises no sample: another caller may have taken it first, or the allocator may
        // have decommitted. The loop checks both again.
        WaitForSingleObject(m_hSem, INFINITE);
    }
    // An outstanding sample keeps its allocator alive.
    AddRef();
    pSample->m_cRef = 1;
    *ppBuffer = pSample;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::ReleaseBuffer(IMediaSample* pSample)
{
    if (!pSample)
        return E_POINTER;
    {
        CAutoLock lock(&m_Lock);
        // The cast is unchecked, so the sample must be a CMediaSample made by this allocator.
        m_lFree.Add(static_cast<CMediaSample*>(pSample));
        if (m_lWaiting > 0) {
            m_lWaiting--;
            ReleaseSemaphore(m_hSem, 1, nullptr);
        }
        // With 4 samples made and 1 out at Decommit, the free count goes from 3 to 4 here and the
        // delayed Free runs.
        if (m_bDecommitInProgress && m_lFree.GetCount() == m_lAllocated) {
            m_bDecommitInProgress = FALSE;
            Free();
        }
    }
    // Last: this may be the reference that keeps the allocator.
    Release();
    return S_OK;
}

CMemAllocator::CMemAllocator(const char* pName, LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseAllocator(pName, pUnk, phr), m_pBuffer(nullptr)
{}

CMemAllocator::~CMemAllocator()
{
    // Decommit has to run here because Free is pure virtual in the base class. Free keeps the
    // memory, so ReallyFree must follow.
    Decommit();
    ReallyFree();
}

CUnknown* CALLBACK CMemAllocator::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    // A failed semaphore is reported only through phr, with a non-null object, so the caller has
    // to check both.
    CUnknown* p = new (std::nothrow) CMemAllocator(NAME("Memory allocator"), pUnk, phr);
    if (!p && phr)
        *phr = E_OUTOFMEMORY;
    return p;
}

STDMETHODIMP CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual)
{
    if (!pRequest || !pActual)
        return E_POINTER;
    LONG align = pRequest->cbAlign;
    // 16 & 15 is 0 and passes; 24 & 23 is 16 and is refused. Alloc's rounding mask works only for
    // powers of two.
    if (align <= 0 || (align & (align - 1)) != 0)
        return VFW_E_BADALIGN;
    if (pRequest->cbBuffer < 0 || pRequest->cbPrefix < 0)
        return E_INVALIDARG;
    // Round prefix + size up to the alignment, so every buffer starts
    // aligned after its prefix.
    LONGLONG total = static_cast<LONGLONG>(pRequest->cbBuffer) + pRequest->cbPrefix;
    // With size 1000, prefix 10 and alignment 16, the total 1010 leaves remainder 2 and grows to
    // 1024, so the size becomes 1014. The caller sees that in pActual.
    LONGLONG rem = total % align;
    if (rem)
        total += align - rem;
    if (total > 0x7FFFFFFF)
        return E_OUTOFMEMORY;
    ALLOCATOR_PROPERTIES adjusted = *pRequest;
    adjusted.cbBuffer = static_cast<LONG>(total - pRequest->cbPrefix);
    return CBaseAllocator::SetProperties(&adjusted, pActual);
}

HRESULT CMemAllocator::Alloc()
{
    // Commit already holds this lock, so it has to be one that the same thread can enter again.
    CAutoLock lock(&m_Lock);
    HRESULT hr = CBaseAllocator::Alloc();
    if (FAILED(hr))
        return hr;
    if (hr == S_FALSE)
        return S_OK;
    if (m_lFree.GetCount() != m_lAllocated)
        return VFW_E_BUFFERS_OUTSTANDING;

    // The old samples point into the old block, so both go before the new block is made.
    ReallyFree();
    // Every buffer starts on the alignment with its prefix just before it:
    // the stride (prefix + size) is a multiple of the alignment (see
    // SetProperties) and the first buffer is placed on the alignment.
    LONGLONG stride = static_cast<LONGLONG>(m_lSize) + m_lPrefix;
    // The extra alignment's worth of bytes covers what is lost by moving the first buffer up to an
    // aligned address.
    LONGLONG totalBytes = stride * m_lCount + m_lAlignment;
    if (totalBytes > 0x7FFFFFFF)
        return E_OUTOFMEMORY;
    m_pBuffer = static_cast<LPBYTE>(VirtualAlloc(nullptr, static_cast<SIZE_T>(totalBytes), MEM_COMMIT, PAGE_READWRITE));
    if (!m_pBuffer)
        return E_OUTOFMEMORY;

    ULONG_PTR first = reinterpret_cast<ULONG_PTR>(m_pBuffer) + static_cast<ULONG_PTR>(m_lPrefix);
    ULONG_PTR align = static_cast<ULONG_PTR>(m_lAlignment);
    // With the block at 0x10000, prefix 10 and alignment 16, 0x1000A rounds up to 0x10010, which
    // leaves the first prefix at 0x10006, inside the block.
    first = (first + align - 1) & ~(align - 1);
    LPBYTE p = reinterpret_cast<LPBYTE>(first);
    for (LONG i = 0; i < m_lCount; i++, p += stride) {
        hr = S_OK;
        CMediaSample* pSample = new (std::nothrow) CMediaSample(NAME("Memory sample"), this, &hr, p, m_lSize);
        if (!pSample || FAILED(hr)) {
            delete pSample;
            ReallyFree();
            return E_OUTOFMEMORY;
        }
        m_lFree.Add(pSample);
        m_lAllocated++;
    }
    // Cleared only once all samples exist, so a failed attempt is made again in full by the next
    // Commit.
    m_bChanged = FALSE;
    return S_OK;
}

void CMemAllocator::Free()
{
    // The memory stays until the properties change or the allocator goes.
}

// Deletes only samples on the free list, so every sample must be back before the block is
// released. Alloc checks this; at destruction it holds because each outstanding sample keeps a
// reference on the allocator.
void CMemAllocator::ReallyFree()
{
    while (CMediaSample* pSample = m_lFree.RemoveHead())
        delete pSample;
    m_lAllocated = 0;
    if (m_pBuffer) {
        VirtualFree(m_pBuffer, 0, MEM_RELEASE);
        m_pBuffer = nullptr;
    }
}

HRESULT CreateMemoryAllocator(IMemAllocator** ppAllocator)
{
    if (!ppAllocator)
        return E_POINTER;
    *ppAllocator = nullptr;
    HRESULT hr = S_OK;
    CMemAllocator* p = new (std::nothrow) CMemAllocator(NAME("Memory allocator"), nullptr, &hr);
    if (!p)
        return E_OUTOFMEMORY;
    if (FAILED(hr)) {
        // No interface has been handed out yet, so the object is deleted directly rather than
        // released.
        delete p;
        return hr;
    }
    // This query adds the one reference that the caller receives.
    return p->NonDelegatingQueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(ppAllocator));
}
