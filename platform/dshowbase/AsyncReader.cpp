/*
 * Serves IAsyncReader from a filter's single output pin by turning media samples into byte ranges
 * for CAsyncIo. A connection completes only if the peer queried the pin for that interface after
 * CheckConnect, which m_bQueriedForAsyncReader records. RequestAllocator settles buffers that suit
 * the stream's alignment, since sample reads are issued as aligned. Requests pass through
 * SampleRange to the I/O object with the sample as context, and WaitForNext turns that context
 * back into the sample.
 */
#include "AsyncReader.h"
#include "BaseAllocator.h"
#include "DebugTrace.h"
#include "RefTime.h"

CAsyncOutputPin::CAsyncOutputPin(HRESULT* phr, CAsyncReader* pReader, CAsyncIo* pIo, CCritSec* pLock)
    : CBasePin(NAME("Async output pin"), pReader, pLock, phr, L"Output", PINDIR_OUTPUT), m_pReader(pReader), m_pIo(pIo),
      m_bQueriedForAsyncReader(FALSE)
{}

STDMETHODIMP CAsyncOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IAsyncReader) {
        m_bQueriedForAsyncReader = TRUE;
        return GetInterface(static_cast<IAsyncReader*>(this), ppv);
    }
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CAsyncOutputPin::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    if (!pMediaType)
        return E_POINTER;
    if (iPosition < 0)
        return E_INVALIDARG;
    // VFW_S_NO_MORE_ITEMS is a success code, so callers have to compare with S_OK rather than use
    // SUCCEEDED.
    if (iPosition > 0 || !m_pReader->LoadType()->IsValid())
        return VFW_S_NO_MORE_ITEMS;
    return pMediaType->Set(*m_pReader->LoadType());
}

HRESULT CAsyncOutputPin::CheckMediaType(const CMediaType* pType)
{
    const CMediaType* pOffered = m_pReader->LoadType();
    if (!pOffered->IsValid() || *pOffered->Type() != *pType->Type())
        return S_FALSE;
    if (*pOffered->Subtype() == MEDIASUBTYPE_NULL || *pOffered->Subtype() == *pType->Subtype())
        return S_OK;
    return S_FALSE;
}

HRESULT CAsyncOutputPin::CheckConnect(IPin* pPin)
{
    // Drops a query left over from an earlier attempt; otherwise CompleteConnect could accept a
    // peer that never asked.
    m_bQueriedForAsyncReader = FALSE;
    return CBasePin::CheckConnect(pPin);
}

HRESULT CAsyncOutputPin::CompleteConnect(IPin* pReceivePin)
{
    if (!m_bQueriedForAsyncReader) {
        DbgLog((LOG_TRACE, 2, "Async reader: the peer pin did not ask for IAsyncReader"));
        return VFW_E_NO_TRANSPORT;
    }
    return CBasePin::CompleteConnect(pReceivePin);
}

HRESULT CAsyncOutputPin::BreakConnect()
{
    m_bQueriedForAsyncReader = FALSE;
    return CBasePin::BreakConnect();
}

HRESULT CAsyncOutputPin::Active()
{
    return m_pIo->AsyncActive();
}

HRESULT CAsyncOutputPin::Inactive()
{
    return m_pIo->AsyncInactive();
}

STDMETHODIMP CAsyncOutputPin::RequestAllocator(IMemAllocator* pPreferred, ALLOCATOR_PROPERTIES* pProps,
                                               IMemAllocator** ppActual)
{
    if (!pProps || !ppActual)
        return E_POINTER;
    *ppActual = nullptr;
    LONG align = m_pIo->Alignment();
    // Works on a copy: pProps stays as passed in, so the caller has to read the final values from
    // the returned allocator.
    ALLOCATOR_PROPERTIES props = *pProps;
    // With a stream alignment of 512, a request for 0 or 100 becomes 512, while 1024 is a multiple
    // and stays.
    if (props.cbAlign <= 0 || props.cbAlign % align != 0)
        props.cbAlign = align;

    ALLOCATOR_PROPERTIES actual = {};
    if (pPreferred) {
        HRESULT hr = pPreferred->SetProperties(&props, &actual);
        // SetProperties may succeed with a different alignment than requested, so the actual value
        // decides.
        if (SUCCEEDED(hr) && actual.cbAlign > 0 && actual.cbAlign % align == 0) {
            pPreferred->AddRef();
            *ppActual = pPreferred;
            return S_OK;
        }
    }
    // The preferred allocator cannot align for the stream: use one that can.
    IMemAllocator* pAlloc = nullptr;
    HRESULT hr = CreateMemoryAllocator(&pAlloc);
    if (FAILED(hr))
        return hr;
    hr = pAlloc->SetProperties(&props, &actual);
    if (SUCCEEDED(hr) && (actual.cbAlign <= 0 || actual.cbAlign % align != 0))
        hr = VFW_E_BADALIGN;
    if (FAILED(hr)) {
        pAlloc->Release();
        return hr;
    }
    *ppActual = pAlloc;
    return S_OK;
}

// Dividing by UNITS turns times into bytes: a start of 5,120,000,000 and a stop of 10,240,000,000
// mean position 512, length 512.
HRESULT CAsyncOutputPin::SampleRange(IMediaSample* pSample, LONGLONG* pllPos, LONG* plLength, BYTE** ppBuffer)
{
    if (!pSample)
        return E_POINTER;
    REFERENCE_TIME tStart = 0, tStop = 0;
    HRESULT hr = pSample->GetTime(&tStart, &tStop);
    if (FAILED(hr))
        return hr;
    if (tStart < 0 || tStop < tStart)
        return E_INVALIDARG;
    LONGLONG llPos = tStart / UNITS;
    LONGLONG llLength = (tStop - tStart) / UNITS;
    LONGLONG llTotal = 0, llAvailable = 0;
    m_pIo->Length(&llTotal, &llAvailable);
    LONG align = m_pIo->Alignment();
    // For a 1000-byte stream aligned on 512, llEnd is 1024. A sample covering 512 to 1536 is cut
    // to 512 bytes, which keeps the length aligned; one starting at or after 1024 gets length 0.
    LONGLONG llEnd = ((llTotal + align - 1) / align) * align;
    if (llPos + llLength > llEnd)
        llLength = llPos < llEnd ? llEnd - llPos : 0;
    // Checked after the cut, so a range larger than the buffer still passes if its part inside the
    // stream fits. It also keeps the cast to LONG in range.
    if (llLength > pSample->GetSize())
        return VFW_E_BUFFER_OVERFLOW;
    *pllPos = llPos;
    *plLength = static_cast<LONG>(llLength);
    return pSample->GetPointer(ppBuffer);
}

STDMETHODIMP CAsyncOutputPin::Request(IMediaSample* pSample, DWORD_PTR dwUser)
{
    LONGLONG llPos = 0;
    LONG lLength = 0;
    BYTE* pBuffer = nullptr;
    HRESULT hr = SampleRange(pSample, &llPos, &lLength, &pBuffer);
    if (FAILED(hr))
        return hr;
    // The sample travels as an untyped context and no reference is taken here, so the caller must
    // keep it alive until WaitForNext hands it back.
    return m_pIo->Request(llPos, lLength, TRUE, pBuffer, pSample, dwUser);
}

STDMETHODIMP CAsyncOutputPin::WaitForNext(DWORD dwTimeout, IMediaSample** ppSample, DWORD_PTR* pdwUser)
{
    if (!ppSample)
        return E_POINTER;
    LONG cbActual = 0;
    LPVOID pContext = nullptr;
    HRESULT hr = m_pIo->WaitForNext(dwTimeout, &pContext, pdwUser, &cbActual);
    IMediaSample* pSample = static_cast<IMediaSample*>(pContext);
    // Done whatever the result, so a cancelled or failed read still returns its sample to the
    // caller. The context is null when no read was taken, as on a timeout.
    if (pSample)
        pSample->SetActualDataLength(cbActual);
    *ppSample = pSample;
    return hr;
}

STDMETHODIMP CAsyncOutputPin::SyncReadAligned(IMediaSample* pSample)
{
    LONGLONG llPos = 0;
    LONG lLength = 0;
    BYTE* pBuffer = nullptr;
    HRESULT hr = SampleRange(pSample, &llPos, &lLength, &pBuffer);
    if (FAILED(hr))
        return hr;
    LONG cbActual = 0;
    hr = m_pIo->SyncReadAligned(llPos, lLength, pBuffer, &cbActual, pSample);
    pSample->SetActualDataLength(cbActual);
    return hr;
}

STDMETHODIMP CAsyncOutputPin::SyncRead(LONGLONG llPosition, LONG lLength, BYTE* pBuffer)
{
    return m_pIo->SyncRead(llPosition, lLength, pBuffer);
}

STDMETHODIMP CAsyncOutputPin::Length(LONGLONG* pTotal, LONGLONG* pAvailable)
{
    if (!pTotal || !pAvailable)
        return E_POINTER;
    return m_pIo->Length(pTotal, pAvailable);
}

STDMETHODIMP CAsyncOutputPin::BeginFlush()
{
    return m_pIo->BeginFlush();
}

STDMETHODIMP CAsyncOutputPin::EndFlush()
{
    return m_pIo->EndFlush();
}

// ---------------------------------------------------------------------------

CAsyncReader::CAsyncReader(const char* pName, LPUNKNOWN pUnk, CAsyncStream* pStream, HRESULT* phr, REFCLSID clsid)
    : CBaseFilter(pName, pUnk, &m_csFilter, clsid, phr), m_Io(pStream), m_OutputPin(phr, this, &m_Io, &m_csFilter)
{}

CAsyncReader::~CAsyncReader() = default;

CBasePin* CAsyncReader::GetPin(int n)
{
    // Null for any other index; the pin loops in CBaseFilter test for it.
    return n == 0 ? &m_OutputPin : nullptr;
}
