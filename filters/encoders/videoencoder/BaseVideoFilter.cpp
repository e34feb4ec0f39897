/*
 * Supplies the pins, the input allocator and the geometry bookkeeping that let the picture format
 * change while the filter is connected. A second ReceiveConnection on the input pin resizes the
 * allocator, leaves the new type with it and sets it on the pin; the next GetBuffer then attaches
 * that type to the sample it hands out. SetMediaType on the filter records the input geometry as
 * the reference, and output types and size requests are compared with it. The pending type has its
 * own lock, while the pin's connection work runs under the pin's m_pLock.
 */
#include "BaseVideoFilter.h"

#include <new>

// ---------------------------------------------------------------------------
// Allocator

CBaseVideoInputAllocator::CBaseVideoInputAllocator(LPUNKNOWN outer, HRESULT* phr)
    : CMemAllocator("BaseVideoInputAllocator", outer, phr)
{}

void CBaseVideoInputAllocator::SetPendingType(const CMediaType& mt)
{
    CAutoLock lock(&m_csPending);
    m_pending = mt;
}

STDMETHODIMP CBaseVideoInputAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime,
                                                 REFERENCE_TIME* pEndTime, DWORD dwFlags)
{
    if (!m_bCommitted)
        return VFW_E_NOT_COMMITTED;
    // The base call may block until a sample is free, so it runs before m_csPending is taken;
    // otherwise SetPendingType would have to wait as well.
    HRESULT hr = CMemAllocator::GetBuffer(ppBuffer, pStartTime, pEndTime, dwFlags);
    if (FAILED(hr) || !ppBuffer || !*ppBuffer)
        return hr;
    CAutoLock lock(&m_csPending);
    if (m_pending.majortype != GUID_NULL) {
        (*ppBuffer)->SetMediaType(&m_pending);
        // Clearing the type makes it ride on one buffer only; later samples carry no type until
        // SetPendingType is called again.
        m_pending = CMediaType();
    }
    return hr;
}

// ---------------------------------------------------------------------------
// Input pin

CBaseVideoInputPin::CBaseVideoInputPin(CBaseVideoFilter* filter, HRESULT* phr)
    : CTransformInputPin("BaseVideoInputPin", filter, phr, L"Input"), m_pVideoAllocator(nullptr)
{}

CBaseVideoInputPin::~CBaseVideoInputPin()
{
    if (m_pVideoAllocator)
        m_pVideoAllocator->Release();
}

// Creates the allocator on first request and hands out the same one afterwards.
STDMETHODIMP CBaseVideoInputPin::GetAllocator(IMemAllocator** ppAllocator)
{
    if (!ppAllocator)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    if (!m_pVideoAllocator) {
        HRESULT hr = S_OK;
        m_pVideoAllocator = new (std::nothrow) CBaseVideoInputAllocator(nullptr, &hr);
        if (!m_pVideoAllocator)
            return E_OUTOFMEMORY;
        if (FAILED(hr)) {
            delete m_pVideoAllocator;
            m_pVideoAllocator = nullptr;
            return hr;
        }
        // This reference belongs to the pin and is dropped in its destructor; the AddRef further
        // down is the caller's. A new CMemAllocator starts with a count of zero, so both are
        // needed.
        m_pVideoAllocator->AddRef();
    }
    m_pVideoAllocator->AddRef();
    *ppAllocator = m_pVideoAllocator;
    return S_OK;
}

STDMETHODIMP CBaseVideoInputPin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt)
{
    // The first connection takes the ordinary base class path; the rest of the method handles only
    // a format change on a live connection.
    if (!IsConnected())
        return CTransformInputPin::ReceiveConnection(pConnector, pmt);
    if (!pConnector || !pmt)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    CMediaType mt(*pmt);
    if (CheckMediaType(&mt) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    IMemAllocator* allocator = nullptr;
    HRESULT hr = GetAllocator(&allocator);
    if (FAILED(hr))
        return E_FAIL;
    // The allocator the upstream uses is the one the pin was told of.
    if (m_pAllocator && m_pAllocator != allocator) {
        // Swaps the reference from GetAllocator for one on m_pAllocator, so that the single
        // Release at the end is right in both cases.
        allocator->Release();
        allocator = m_pAllocator;
        allocator->AddRef();
    }
    ALLOCATOR_PROPERTIES old = {}, props = {}, actual = {};
    // Buffer properties can't be changed while the allocator is committed, hence the order:
    // decommit, read the old properties, set the new ones, commit.
    hr = allocator->Decommit();
    if (SUCCEEDED(hr))
        hr = allocator->GetProperties(&old);
    if (SUCCEEDED(hr)) {
        props = old;
        // Only the buffer size changes; count, alignment and prefix stay. A type that states no
        // image size keeps the old buffer size too.
        const BITMAPINFOHEADER bih = BitmapHeaderOf(&mt);
        if (bih.biSizeImage != 0)
            props.cbBuffer = long(bih.biSizeImage);
        hr = allocator->SetProperties(&props, &actual);
    }
    if (SUCCEEDED(hr))
        hr = allocator->Commit();
    HRESULT result = E_FAIL;
    // A larger grant is refused just like a smaller one: asking for 622080 bytes and getting
    // 624000 leads to the restoring branch and E_FAIL.
    if (SUCCEEDED(hr) && actual.cbBuffer == props.cbBuffer) {
        if (m_pVideoAllocator && allocator == static_cast<IMemAllocator*>(m_pVideoAllocator))
            m_pVideoAllocator->SetPendingType(mt);
        result = SetMediaType(&mt) == S_OK ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    } else if (old.cBuffers > 0) {
        // The old format stays, and with it the buffers it needs.
        allocator->Decommit();
        // When Decommit itself failed, old is still all zero, and the test on cBuffers keeps those
        // zeros from being set as properties.
        allocator->SetProperties(&old, &actual);
        allocator->Commit();
    }
    allocator->Release();
    return result;
}

// ---------------------------------------------------------------------------
// Output pin

CBaseVideoOutputPin::CBaseVideoOutputPin(CBaseVideoFilter* filter, HRESULT* phr)
    : CTransformOutputPin("BaseVideoOutputPin", filter, phr, L"Output"), m_pVideoFilter(filter)
{}

HRESULT CBaseVideoOutputPin::CheckMediaType(const CMediaType* mtOut)
{
    if (IsConnected()) {
        // Only failure codes stop here; an S_FALSE from CheckOutputType still goes on to the base
        // class check.
        const HRESULT hr = m_pVideoFilter->CheckOutputType(mtOut);
        if (FAILED(hr))
            return hr;
    }
    return CTransformOutputPin::CheckMediaType(mtOut);
}

// ---------------------------------------------------------------------------
// Filter

CBaseVideoFilter::CBaseVideoFilter(const char* name, LPUNKNOWN outer, REFCLSID clsid, HRESULT* phr)
    : CTransformFilter(name, outer, clsid)
{
    HRESULT hr = S_OK;
    m_pInput = new (std::nothrow) CBaseVideoInputPin(this, &hr);
    if (!m_pInput) {
        if (phr)
            *phr = E_OUTOFMEMORY;
        return;
    }
    m_pOutput = new (std::nothrow) CBaseVideoOutputPin(this, &hr);
    if (!m_pOutput) {
        // Without an output pin the input pin goes as well, so a failed constructor leaves both
        // pointers null instead of half a filter.
        delete m_pInput;
        m_pInput = nullptr;
        if (phr)
            *phr = E_OUTOFMEMORY;
        return;
    }
    // Both pins report into the same hr. The caller's value is written only on failure, so an
    // error it already holds is not replaced by success.
    if (phr && FAILED(hr))
        *phr = hr;
}

HRESULT CBaseVideoFilter::CheckConnect(PIN_DIRECTION, IPin*)
{
    return S_OK;
}

HRESULT CBaseVideoFilter::CompleteConnect(PIN_DIRECTION, IPin*)
{
    return S_OK;
}

HRESULT CBaseVideoFilter::DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop)
{
    if (!m_pInput || !m_pInput->IsConnected())
        return E_UNEXPECTED;
    if (!pAllocator || !pprop)
        return E_POINTER;
    const BITMAPINFOHEADER bih = BitmapHeaderOf(&m_pOutput->CurrentMediaType());
    pprop->cBuffers = kOutputBuffers;
    pprop->cbBuffer = bih.biSizeImage ? long(bih.biSizeImage) : kDefaultOutputBufferSize;
    pprop->cbAlign = 1;
    pprop->cbPrefix = 0;
    ALLOCATOR_PROPERTIES actual = {};
    const HRESULT hr = pAllocator->SetProperties(pprop, &actual);
    if (FAILED(hr))
        return hr;
    // SetProperties may succeed and still grant less than was asked, so the result is checked.
    // Unlike on the input pin, a larger grant is fine.
    if (actual.cBuffers < pprop->cBuffers || actual.cbBuffer < pprop->cbBuffer)
        return E_FAIL;
    return S_OK;
}

HRESULT CBaseVideoFilter::SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt)
{
    if (direction == PINDIR_INPUT) {
        // GeometryOf leaves its target untouched when it fails, so the reset keeps the previous
        // input's picture from surviving an unreadable type.
        m_current = PictureGeometry();
        GeometryOf(pmt, &m_current);
        m_in = m_current;
    } else {
        PictureGeometry g;
        GeometryOf(pmt, &g);
        // m_out follows only a type that matches the current size and aspect; otherwise it keeps
        // its value and the call still succeeds. For example, a 720x576 type without an aspect
        // reads as 5:4 and does not match a 4:3 input of the same size.
        if (g.width == m_current.width && g.height == m_current.height && g.aspectX == m_current.aspectX &&
            g.aspectY == m_current.aspectY)
            m_out = g;
    }
    return S_OK;
}

// Aspects are compared as plain numbers and m_current holds them in lowest terms, so a caller must
// pass 16:9, not 1920:1080.
HRESULT CBaseVideoFilter::SetOutputSize(int width, int height, int aspectX, int aspectY)
{
    if (width == m_current.width && height == m_current.height && aspectX == m_current.aspectX &&
        aspectY == m_current.aspectY)
        return S_OK;
    // Encoders keep their size for the whole stream; no other size is taken.
    return E_NOTIMPL;
}
