/*
 * Carves one VirtualAlloc block into equal slots, each wrapped in a sample that can hold an input
 * frame. The base class's Commit calls Alloc, which rebuilds them only after a property change;
 * Decommit leaves them for the next run. The samples point into block_, so both are freed
 * together.
 */
#include "DeferredMemAlloc.h"

#include <new>

DeferredMemAlloc::DeferredMemAlloc(DeferredScaler* scaler, HRESULT* phr)
    : CBaseAllocator("DeferredMemAlloc", nullptr, phr), scaler_(scaler)
{}

DeferredMemAlloc::~DeferredMemAlloc()
{
    Decommit();
    FreeAll();
}

STDMETHODIMP DeferredMemAlloc::ReleaseBuffer(IMediaSample* pBuffer)
{
    if (!pBuffer)
        return E_POINTER;
    // The input goes before the base class lists the sample as free: a waiting GetBuffer could
    // reuse it at once, and Attach refuses a sample that still holds one.
    static_cast<DeferredMediaSample*>(static_cast<CMediaSample*>(pBuffer))->DropInput();
    return CBaseAllocator::ReleaseBuffer(pBuffer);
}

HRESULT DeferredMemAlloc::Alloc()
{
    CAutoLock lock(&m_Lock);
    HRESULT hr = CBaseAllocator::Alloc();
    if (FAILED(hr))
        return hr;
    if (hr == S_FALSE)
        return S_OK;
    if (m_lFree.GetCount() != m_lAllocated)
        return VFW_E_BUFFERS_OUTSTANDING;
    FreeAll();
    LONG size = m_lPrefix + m_lSize;
    // For 1000 bytes and alignment 16, (1000 + 15) / 16 * 16 gives slots of 1008.
    if (m_lAlignment > 1)
        size = (size + m_lAlignment - 1) / m_lAlignment * m_lAlignment;
    block_ = static_cast<BYTE*>(
        VirtualAlloc(nullptr, static_cast<SIZE_T>(m_lCount) * size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!block_)
        return E_OUTOFMEMORY;
    for (LONG i = 0; i < m_lCount; ++i) {
        HRESULT shr = S_OK;
        auto* sample =
            new (std::nothrow) DeferredMediaSample(this, &shr, block_ + i * size + m_lPrefix, m_lSize, scaler_);
        if (!sample)
            return E_OUTOFMEMORY;
        m_lFree.Add(sample);
        ++m_lAllocated;
    }
    // Cleared only on full success, so a failed build is repeated at the next Commit.
    m_bChanged = FALSE;
    return S_OK;
}

// Memory stays until the properties change or the allocator goes.
void DeferredMemAlloc::Free() {}

void DeferredMemAlloc::FreeAll()
{
    while (CMediaSample* s = m_lFree.RemoveHead())
        delete s;
    m_lAllocated = 0;
    if (block_)
        VirtualFree(block_, 0, MEM_RELEASE);
    block_ = nullptr;
}
