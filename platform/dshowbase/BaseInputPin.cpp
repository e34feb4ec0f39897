/*
 * Takes samples on the receiving end of a connection. NotifyAllocator stores the allocator the
 * peer settled on, and Receive runs CheckStreaming, gathers the sample's properties in
 * m_SampleProps and tests a type change before a derived pin touches the data. The stopped state,
 * m_bFlushing and m_bRunTimeError decide together whether a sample gets through. Quality messages
 * go the opposite way, from PassNotify to a sink or the connected pin.
 */
#include "BaseInputPin.h"
#include "BaseAllocator.h"
#include "DebugTrace.h"

CBaseInputPin::CBaseInputPin(const char* pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                             LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_INPUT), m_pAllocator(nullptr), m_bReadOnly(FALSE),
      m_bFlushing(FALSE), m_SampleProps()
{}

CBaseInputPin::~CBaseInputPin()
{
    if (m_pAllocator)
        m_pAllocator->Release();
}

STDMETHODIMP CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IMemInputPin)
        return GetInterface(static_cast<IMemInputPin*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** ppAllocator)
{
    // Hands out whatever m_pAllocator holds, so after NotifyAllocator this is the negotiated
    // allocator and no longer one made here.
    if (!ppAllocator)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    if (!m_pAllocator) {
        HRESULT hr = CreateMemoryAllocator(&m_pAllocator);
        if (FAILED(hr)) {
            *ppAllocator = nullptr;
            return hr;
        }
    }
    *ppAllocator = m_pAllocator;
    // This reference is the caller's; the pin keeps its own until BreakConnect, NotifyAllocator or
    // the destructor lets it go.
    m_pAllocator->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly)
{
    if (!pAllocator)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    // AddRef comes before Release because the peer may hand back the allocator the pin already
    // holds; released first, its last reference could go and the new pointer would dangle.
    pAllocator->AddRef();
    if (m_pAllocator)
        m_pAllocator->Release();
    m_pAllocator = pAllocator;
    m_bReadOnly = bReadOnly;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*)
{
    // CBaseOutputPin::DecideAllocator ignores this result and works with its zeroed properties, so
    // a pin with real requirements overrides the method.
    return E_NOTIMPL;
}

HRESULT CBaseInputPin::CheckStreaming()
{
    // The order ranks the answers: stopped outranks flushing, and flushing outranks a run-time
    // error. A pin that has failed and is being flushed thus answers S_FALSE, not an error.
    if (IsStopped())
        return VFW_E_WRONG_STATE;
    if (m_bFlushing)
        return S_FALSE;
    if (m_bRunTimeError)
        return VFW_E_RUNTIME_ERROR;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::Receive(IMediaSample* pSample)
{
    if (!pSample)
        return E_POINTER;
    HRESULT hr = CheckStreaming();
    // S_FALSE from a flush must leave here too, so the test is against S_OK and not FAILED.
    if (hr != S_OK)
        return hr;

    IMediaSample2* pSample2 = nullptr;
    if (SUCCEEDED(pSample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&pSample2)))) {
        // The pMediaType filled in here still belongs to the sample: it is copied below but not
        // freed, and must not be used once the sample is released.
        hr = pSample2->GetProperties(sizeof m_SampleProps, reinterpret_cast<BYTE*>(&m_SampleProps));
        pSample2->Release();
        if (FAILED(hr))
            return hr;
    } else {
        // A sample of a foreign allocator: gather the same properties.
        m_SampleProps = AM_SAMPLE2_PROPERTIES();
        m_SampleProps.cbData = sizeof m_SampleProps;
        m_SampleProps.dwStreamId = AM_STREAM_MEDIA;
        hr = pSample->GetTime(&m_SampleProps.tStart, &m_SampleProps.tStop);
        // GetTime has three outcomes: S_OK gives both times, another success code only a start
        // time, and a failure neither, so the two flags are set separately.
        if (SUCCEEDED(hr)) {
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_TIMEVALID;
            if (hr == S_OK)
                m_SampleProps.dwSampleFlags |= AM_SAMPLE_STOPVALID;
        }
        if (pSample->IsSyncPoint() == S_OK)
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_SPLICEPOINT;
        if (pSample->IsPreroll() == S_OK)
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_PREROLL;
        if (pSample->IsDiscontinuity() == S_OK)
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_DATADISCONTINUITY;
        // The type record here belongs to this call; the sample keeps its own.
        AM_MEDIA_TYPE* pmt = nullptr;
        if (pSample->GetMediaType(&pmt) == S_OK && pmt) {
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
            // The copy lets the record be freed before the check, whatever the check answers.
            // m_SampleProps.pMediaType stays null on this path, so a derived pin that sees the
            // type-changed flag asks the sample for the type.
            CMediaType mt(*pmt);
            DeleteMediaType(pmt);
            if (CheckMediaType(&mt) != S_OK) {
                // The flag goes up first, so that later samples are turned away with
                // VFW_E_RUNTIME_ERROR; then the stream is ended and the graph told to abort.
                // EndFlush or Inactive clears the flag.
                m_bRunTimeError = TRUE;
                EndOfStream();
                m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
                return VFW_E_INVALIDMEDIATYPE;
            }
        }
        m_SampleProps.lActual = pSample->GetActualDataLength();
        m_SampleProps.cbBuffer = pSample->GetSize();
        pSample->GetPointer(&m_SampleProps.pbBuffer);
        return S_OK;
    }

    if ((m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) && m_SampleProps.pMediaType) {
        CMediaType mt(*m_SampleProps.pMediaType);
        if (CheckMediaType(&mt) != S_OK) {
            DbgLog((LOG_ERROR, 1, "Receive: sample carries a type the pin refuses"));
            m_bRunTimeError = TRUE;
            EndOfStream();
            m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
            return VFW_E_INVALIDMEDIATYPE;
        }
    }
    return S_OK;
}

STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed)
{
    if (!pSamples || !nSamplesProcessed)
        return E_POINTER;
    HRESULT hr = S_OK;
    *nSamplesProcessed = 0;
    while (nSamples-- > 0) {
        // The count doubles as the index of the next sample. If the third of five samples gets
        // S_FALSE, the count stays 2 and S_FALSE is returned. Receive is virtual, so a derived
        // pin's version handles each sample.
        hr = Receive(pSamples[*nSamplesProcessed]);
        if (hr != S_OK)
            break;
        (*nSamplesProcessed)++;
    }
    return hr;
}

STDMETHODIMP CBaseInputPin::ReceiveCanBlock()
{
    int cPins = m_pFilter->GetPinCount();
    int nOutputPins = 0;
    for (int c = 0; c < cPins; c++) {
        CBasePin* pPin = m_pFilter->GetPin(c);
        if (!pPin || pPin->Direction() != PINDIR_OUTPUT)
            continue;
        nOutputPins++;
        IPin* pConnected = pPin->GetConnected();
        // An unconnected output pin cannot block, but it has been counted: a filter whose sole
        // output is unconnected answers S_FALSE, not S_OK as a renderer does.
        if (!pConnected)
            continue;
        IMemInputPin* pInput = nullptr;
        if (SUCCEEDED(pConnected->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&pInput)))) {
            HRESULT hr = pInput->ReceiveCanBlock();
            pInput->Release();
            // Only a clear S_FALSE counts as "does not block"; an error code from the peer is
            // taken as a possible block.
            if (hr != S_FALSE)
                return S_OK;
        } else {
            // Cannot tell: assume it may block.
            return S_OK;
        }
    }
    return nOutputPins == 0 ? S_OK : S_FALSE;
}

STDMETHODIMP CBaseInputPin::BeginFlush()
{
    CAutoLock lock(m_pLock);
    // Sets the flag and no more: passing the flush downstream and dropping queued data are left to
    // derived pins.
    m_bFlushing = TRUE;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush()
{
    CAutoLock lock(m_pLock);
    m_bFlushing = FALSE;
    // A flush also ends the error state, so samples are accepted again after a refused type.
    m_bRunTimeError = FALSE;
    return S_OK;
}

HRESULT CBaseInputPin::BreakConnect()
{
    // Also runs after a failed connection attempt, when there may be no allocator yet.
    if (m_pAllocator) {
        m_pAllocator->Decommit();
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
    return S_OK;
}

HRESULT CBaseInputPin::Inactive()
{
    m_bRunTimeError = FALSE;
    // A pin that was never given an allocator reports VFW_E_NO_ALLOCATOR even though the error
    // flag has been cleared.
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    m_bFlushing = FALSE;
    return m_pAllocator->Decommit();
}

HRESULT CBaseInputPin::PassNotify(Quality& q)
{
    // A sink set through SetSink takes precedence over the connected pin, and its answer is final.
    if (m_pQSink)
        return m_pQSink->Notify(m_pFilter, q);
    if (!m_Connected)
        return VFW_E_NOT_FOUND;
    IQualityControl* pIQC = nullptr;
    HRESULT hr = m_Connected->QueryInterface(IID_IQualityControl, reinterpret_cast<void**>(&pIQC));
    if (FAILED(hr) || !pIQC)
        return VFW_E_NOT_FOUND;
    hr = pIQC->Notify(m_pFilter, q);
    pIQC->Release();
    return hr;
}

STDMETHODIMP CBaseInputPin::Notify(IBaseFilter*, Quality)
{
    // Quality messages travel upstream; nothing sends them to an input pin.
    return E_NOTIMPL;
}
