/*
 * Joins one input pin and one output pin to a filter that turns each input sample into a new
 * output sample. The pins hand connection, media type and streaming calls to the filter, whose
 * virtual methods a derived class overrides. A sample goes from the input pin's Receive to the
 * filter's Receive, which gets an output buffer, calls Transform and delivers the result. State
 * changes and flushes hold m_csFilter, samples and end of stream hold m_csReceive. Where both are
 * needed, m_csFilter is taken first.
 */
#include "TransformFilter.h"
#include "PosPassThru.h"
#include "ComGuard.h"
#include "DebugTrace.h"

#include <cstring>
#include <cwchar>

namespace {
// Gives the caller its own copy of the id, allocated with CoTaskMemAlloc so that the caller can
// free it with CoTaskMemFree.
HRESULT CopyId(LPCWSTR id, LPWSTR* pId)
{
    if (!pId)
        return E_POINTER;
    // The terminator is counted: "In" takes (2 + 1) * 2 = 6 bytes with the two-byte WCHAR of
    // Windows.
    size_t bytes = (wcslen(id) + 1) * sizeof(WCHAR);
    *pId = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*pId)
        return E_OUTOFMEMORY;
    memcpy(*pId, id, bytes);
    return S_OK;
}
}  // namespace

// ---------------------------------------------------------------------------
// Input pin

CTransformInputPin::CTransformInputPin(const char* pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr,
                                       LPCWSTR pName)
    : CBaseInputPin(pObjectName, pTransformFilter, &pTransformFilter->m_csFilter, phr, pName),
      m_pTransformFilter(pTransformFilter)
{}

STDMETHODIMP CTransformInputPin::QueryId(LPWSTR* Id)
{
    return CopyId(L"In", Id);
}

// The filter is asked first and can veto the connection; the base class checks run only if it
// agrees. CompleteConnect follows the same order.
HRESULT CTransformInputPin::CheckConnect(IPin* pPin)
{
    HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_INPUT, pPin);
    if (FAILED(hr))
        return hr;
    return CBaseInputPin::CheckConnect(pPin);
}

HRESULT CTransformInputPin::BreakConnect()
{
    m_pTransformFilter->BreakConnect(PINDIR_INPUT);
    return CBaseInputPin::BreakConnect();
}

HRESULT CTransformInputPin::CompleteConnect(IPin* pReceivePin)
{
    HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_INPUT, pReceivePin);
    if (FAILED(hr))
        return hr;
    return CBaseInputPin::CompleteConnect(pReceivePin);
}

HRESULT CTransformInputPin::CheckMediaType(const CMediaType* pmt)
{
    HRESULT hr = m_pTransformFilter->CheckInputType(pmt);
    if (hr != S_OK)
        return hr;
    // With the output already connected, a new input type must also convert to the output's
    // current type, because the output connection is not renegotiated here.
    CTransformOutputPin* pOut = m_pTransformFilter->m_pOutput;
    if (pOut && pOut->IsConnected())
        return m_pTransformFilter->CheckTransform(pmt, &pOut->CurrentMediaType());
    return S_OK;
}

HRESULT CTransformInputPin::SetMediaType(const CMediaType* mtIn)
{
    HRESULT hr = CBasePin::SetMediaType(mtIn);
    if (FAILED(hr))
        return hr;
    // The pin records the type before the filter hears of it, so an override can already read it
    // from the pin.
    return m_pTransformFilter->SetMediaType(PINDIR_INPUT, mtIn);
}

// The input proposes no types of its own; position 0 already ends the list, and the upstream pin's
// types are used.
HRESULT CTransformInputPin::GetMediaType(int iPosition, CMediaType*)
{
    return iPosition < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}

// m_csReceive is held through the transform and the delivery, so samples are handled one at a time
// and Stop can wait for the current one. Code that runs under it must not take m_csFilter: Stop
// holds that lock while it waits for this one.
STDMETHODIMP CTransformInputPin::Receive(IMediaSample* pSample)
{
    CAutoLock lock(&m_pTransformFilter->m_csReceive);
    return GuardCom("Receive", [&] {
        HRESULT hr = CBaseInputPin::Receive(pSample);
        // Only S_OK lets the sample through; S_FALSE from the base, as during a flush, goes back
        // upstream without a transform.
        if (hr == S_OK)
            hr = m_pTransformFilter->Receive(pSample);
        return hr;
    });
}

STDMETHODIMP CTransformInputPin::EndOfStream()
{
    // Taking the same lock as Receive keeps the end of stream behind a sample that is still being
    // transformed.
    CAutoLock lock(&m_pTransformFilter->m_csReceive);
    return GuardCom("EndOfStream", [&] {
        HRESULT hr = CheckStreaming();
        if (hr == S_OK)
            hr = m_pTransformFilter->EndOfStream();
        return hr;
    });
}

bool CTransformInputPin::BothConnected() const
{
    return IsConnected() && m_pTransformFilter->m_pOutput && m_pTransformFilter->m_pOutput->IsConnected();
}

// Takes m_csFilter and not m_csReceive: a Receive blocked downstream holds m_csReceive, and this
// flush is what frees it.
STDMETHODIMP CTransformInputPin::BeginFlush()
{
    CAutoLock lock(&m_pTransformFilter->m_csFilter);
    if (!BothConnected())
        return VFW_E_NOT_CONNECTED;
    // The input pin starts refusing samples before the flush goes downstream, so no new sample
    // follows it. EndFlush reverses the order: downstream is ready again before the input accepts
    // samples.
    HRESULT hr = CBaseInputPin::BeginFlush();
    if (FAILED(hr))
        return hr;
    return GuardCom("BeginFlush", [&] { return m_pTransformFilter->BeginFlush(); });
}

STDMETHODIMP CTransformInputPin::EndFlush()
{
    CAutoLock lock(&m_pTransformFilter->m_csFilter);
    if (!BothConnected())
        return VFW_E_NOT_CONNECTED;
    HRESULT hr = GuardCom("EndFlush", [&] { return m_pTransformFilter->EndFlush(); });
    if (FAILED(hr))
        return hr;
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP CTransformInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    CBasePin::NewSegment(tStart, tStop, dRate);
    return GuardCom("NewSegment", [&] { return m_pTransformFilter->NewSegment(tStart, tStop, dRate); });
}

// ---------------------------------------------------------------------------
// Output pin

CTransformOutputPin::CTransformOutputPin(const char* pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr,
                                         LPCWSTR pName)
    : CBaseOutputPin(pObjectName, pTransformFilter, &pTransformFilter->m_csFilter, phr, pName), m_pPosition(nullptr),
      m_pTransformFilter(pTransformFilter)
{}

CTransformOutputPin::~CTransformOutputPin()
{
    if (m_pPosition)
        m_pPosition->Release();
}

// Seeking requests on the output are served by a helper that passes them to the input pin, and so
// upstream. It is created on first request and kept until the pin is destroyed.
STDMETHODIMP CTransformOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IMediaPosition || riid == IID_IMediaSeeking) {
        {
            // The lock keeps two simultaneous first requests from each creating a helper.
            CAutoLock lock(&m_csPosition);
            if (!m_pPosition) {
                HRESULT hr = CreatePosPassThru(GetOwner(), FALSE, static_cast<IPin*>(m_pTransformFilter->m_pInput),
                                               &m_pPosition);
                if (FAILED(hr)) {
                    *ppv = nullptr;
                    return hr;
                }
            }
        }
        return m_pPosition->QueryInterface(riid, ppv);
    }
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CTransformOutputPin::QueryId(LPWSTR* Id)
{
    return CopyId(L"Out", Id);
}

HRESULT CTransformOutputPin::CheckConnect(IPin* pPin)
{
    CTransformInputPin* pIn = m_pTransformFilter->m_pInput;
    // The output type is derived from the input's, so the input must be connected first.
    // CheckMediaType and GetMediaType depend on the same order.
    if (!pIn || !pIn->IsConnected())
        return E_UNEXPECTED;
    HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_OUTPUT, pPin);
    if (FAILED(hr))
        return hr;
    return CBaseOutputPin::CheckConnect(pPin);
}

HRESULT CTransformOutputPin::BreakConnect()
{
    m_pTransformFilter->BreakConnect(PINDIR_OUTPUT);
    return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* pReceivePin)
{
    HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_OUTPUT, pReceivePin);
    if (FAILED(hr))
        return hr;
    return CBaseOutputPin::CompleteConnect(pReceivePin);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    return m_pTransformFilter->DecideBufferSize(pAlloc, pProp);
}

HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* pmtOut)
{
    CTransformInputPin* pIn = m_pTransformFilter->m_pInput;
    if (!pIn || !pIn->IsConnected())
        return E_INVALIDARG;
    return m_pTransformFilter->CheckTransform(&pIn->CurrentMediaType(), pmtOut);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType* pmtOut)
{
    HRESULT hr = CBasePin::SetMediaType(pmtOut);
    if (FAILED(hr))
        return hr;
    return m_pTransformFilter->SetMediaType(PINDIR_OUTPUT, pmtOut);
}

HRESULT CTransformOutputPin::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    CTransformInputPin* pIn = m_pTransformFilter->m_pInput;
    if (!pIn || !pIn->IsConnected())
        return VFW_S_NO_MORE_ITEMS;
    return m_pTransformFilter->GetMediaType(iPosition, pMediaType);
}

STDMETHODIMP CTransformOutputPin::Notify(IBaseFilter*, Quality q)
{
    // S_FALSE from AlterQuality means the filter did not deal with the message, and it then goes
    // on upstream through the input pin. Any other result, failures included, ends it here.
    HRESULT hr = m_pTransformFilter->AlterQuality(q);
    if (hr != S_FALSE)
        return hr;
    return m_pTransformFilter->m_pInput->PassNotify(q);
}

// ---------------------------------------------------------------------------
// Filter

CTransformFilter::CTransformFilter(const char* pName, LPUNKNOWN pUnk, REFCLSID clsid)
    : CBaseFilter(pName, pUnk, &m_csFilter, clsid), m_bEOSDelivered(FALSE), m_bSampleSkipped(FALSE),
      m_bQualityChanged(FALSE), m_pInput(nullptr), m_pOutput(nullptr)
{}

CTransformFilter::~CTransformFilter()
{
    delete m_pInput;
    delete m_pOutput;
}

int CTransformFilter::GetPinCount()
{
    return 2;
}

// Creates both pins on the first call, whatever n is, since construction cannot report a failure
// through this method. A pin that a derived class has already set is kept.
CBasePin* CTransformFilter::GetPin(int n)
{
    if (!m_pInput) {
        HRESULT hr = S_OK;
        m_pInput = new (std::nothrow) CTransformInputPin(NAME("Transform input pin"), this, &hr, L"Input");
        if (!m_pInput)
            return nullptr;
        if (FAILED(hr)) {
            delete m_pInput;
            m_pInput = nullptr;
            return nullptr;
        }
    }
    if (!m_pOutput) {
        HRESULT hr = S_OK;
        m_pOutput = new (std::nothrow) CTransformOutputPin(NAME("Transform output pin"), this, &hr, L"Output");
        // Both pins go when the output cannot be made, so the filter never keeps an input alone
        // and the next call starts over. Deleting a null pointer is harmless.
        if (!m_pOutput || FAILED(hr)) {
            delete m_pOutput;
            m_pOutput = nullptr;
            delete m_pInput;
            m_pInput = nullptr;
            return nullptr;
        }
    }
    if (n == 0)
        return m_pInput;
    if (n == 1)
        return m_pOutput;
    return nullptr;
}

LPAMOVIESETUP_FILTER CTransformFilter::GetSetupData()
{
    return nullptr;
}

// Reached only when a derived class overrides neither this nor Receive; the failure makes Receive
// abort the graph.
HRESULT CTransformFilter::Transform(IMediaSample*, IMediaSample*)
{
    return E_UNEXPECTED;
}

HRESULT CTransformFilter::StartStreaming()
{
    return S_OK;
}

HRESULT CTransformFilter::StopStreaming()
{
    return S_OK;
}

HRESULT CTransformFilter::AlterQuality(Quality)
{
    return S_FALSE;
}

HRESULT CTransformFilter::SetMediaType(PIN_DIRECTION, const CMediaType*)
{
    return S_OK;
}

HRESULT CTransformFilter::CheckConnect(PIN_DIRECTION, IPin*)
{
    return S_OK;
}

HRESULT CTransformFilter::BreakConnect(PIN_DIRECTION)
{
    return S_OK;
}

HRESULT CTransformFilter::CompleteConnect(PIN_DIRECTION, IPin*)
{
    return S_OK;
}

// Gets an output buffer and copies timing and flags from the input's sample properties, but no
// data. On success the caller owns a reference to *ppOutSample; on failure it is null.
HRESULT CTransformFilter::InitializeOutputSample(IMediaSample* pSample, IMediaSample** ppOutSample)
{
    *ppOutSample = nullptr;
    AM_SAMPLE2_PROPERTIES* const pProps = m_pInput->SampleProps();
    // Tells the allocator about the sample to come: a non-key frame after a skipped one asks with
    // both AM_GBF_PREVFRAMESKIPPED and AM_GBF_NOTASYNCPOINT, a key frame after a delivered one
    // with 0.
    DWORD dwFlags = m_bSampleSkipped ? AM_GBF_PREVFRAMESKIPPED : 0;
    if (!(pProps->dwSampleFlags & AM_SAMPLE_SPLICEPOINT))
        dwFlags |= AM_GBF_NOTASYNCPOINT;

    IMediaSample* pOut = nullptr;
    HRESULT hr =
        m_pOutput->GetDeliveryBuffer(&pOut, (pProps->dwSampleFlags & AM_SAMPLE_TIMEVALID) ? &pProps->tStart : nullptr,
                                     (pProps->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &pProps->tStop : nullptr, dwFlags);
    if (FAILED(hr))
        return hr;
    if (!pOut)
        return E_UNEXPECTED;

    // Times are set or cleared explicitly because buffers are reused and could still carry those
    // of an earlier sample. A start without a stop is passed on as a start with a null stop.
    if (pProps->dwSampleFlags & AM_SAMPLE_TIMEVALID) {
        pOut->SetTime(&pProps->tStart, (pProps->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &pProps->tStop : nullptr);
    } else {
        pOut->SetTime(nullptr, nullptr);
    }
    pOut->SetSyncPoint((pProps->dwSampleFlags & AM_SAMPLE_SPLICEPOINT) != 0);
    pOut->SetPreroll((pProps->dwSampleFlags & AM_SAMPLE_PREROLL) != 0);
    // A sample that follows a skipped one is marked as a discontinuity even if the input was
    // continuous, as the output has a gap there.
    pOut->SetDiscontinuity(m_bSampleSkipped || (pProps->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) != 0);
    LONGLONG mediaStart = 0, mediaEnd = 0;
    if (pSample->GetMediaTime(&mediaStart, &mediaEnd) == S_OK)
        pOut->SetMediaTime(&mediaStart, &mediaEnd);
    else
        pOut->SetMediaTime(nullptr, nullptr);

    *ppOutSample = pOut;
    return S_OK;
}

// Transforms and delivers one sample; the input pin has already taken m_csReceive and filled the
// sample properties. The output buffer's reference is released on every path after Transform.
HRESULT CTransformFilter::Receive(IMediaSample* pSample)
{
    AM_SAMPLE2_PROPERTIES* const pProps = m_pInput->SampleProps();
    // Samples of any other stream, such as control data, are delivered as they are, without a new
    // buffer or a transform.
    if (pProps->dwStreamId != AM_STREAM_MEDIA)
        return m_pOutput->Deliver(pSample);

    IMediaSample* pOut = nullptr;
    HRESULT hr = InitializeOutputSample(pSample, &pOut);
    if (FAILED(hr))
        return hr;

    hr = Transform(pSample, pOut);
    if (FAILED(hr)) {
        DbgLog((LOG_ERROR, 1, "Transform failed (0x%08lx)", hr));
        // Upstream only sees a failed delivery and may still end the
        // stream: without the event the graph would report an empty
        // output as done.
        NotifyEvent(EC_ERRORABORT, hr, 0);
    } else if (hr == S_OK) {
        // Deliver's result goes back upstream, so a refusal downstream reaches the sender. The
        // skip mark is cleared either way.
        hr = m_pOutput->Deliver(pOut);
        m_bSampleSkipped = FALSE;
    } else {
        // Skipped for quality: the next delivered sample is a discontinuity.
        m_bSampleSkipped = TRUE;
        // The quality event is sent once, however many samples are skipped, until Pause clears the
        // flag.
        if (!m_bQualityChanged) {
            NotifyEvent(EC_QUALITY_CHANGE, 0, 0);
            m_bQualityChanged = TRUE;
        }
        // A dropped sample is no error for upstream, which should go on sending.
        hr = S_OK;
    }
    pOut->Release();
    return hr;
}

HRESULT CTransformFilter::EndOfStream()
{
    return m_pOutput ? m_pOutput->DeliverEndOfStream() : S_OK;
}

HRESULT CTransformFilter::BeginFlush()
{
    return m_pOutput ? m_pOutput->DeliverBeginFlush() : S_OK;
}

HRESULT CTransformFilter::EndFlush()
{
    return m_pOutput ? m_pOutput->DeliverEndFlush() : S_OK;
}

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    return m_pOutput ? m_pOutput->DeliverNewSegment(tStart, tStop, dRate) : S_OK;
}

// Matches the ids that QueryId hands out, "In" and "Out", not the pin names "Input" and "Output".
// The comparison is case-sensitive, so "in" gives VFW_E_NOT_FOUND. The returned pin carries a
// reference for the caller.
STDMETHODIMP CTransformFilter::FindPin(LPCWSTR Id, IPin** ppPin)
{
    if (!ppPin || !Id)
        return E_POINTER;
    *ppPin = nullptr;
    CBasePin* pPin = nullptr;
    if (wcscmp(Id, L"In") == 0)
        pPin = GetPin(0);
    else if (wcscmp(Id, L"Out") == 0)
        pPin = GetPin(1);
    if (!pPin)
        return VFW_E_NOT_FOUND;
    return GetInterface(static_cast<IPin*>(pPin), reinterpret_cast<void**>(ppPin));
}

// Stops in a fixed order: input inactive, wait for m_csReceive, output inactive, then
// StopStreaming. With the receive lock held, StopStreaming can release what Transform uses.
STDMETHODIMP CTransformFilter::Stop()
{
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Stopped)
        return S_OK;
    // Without both connections streaming never started, so only the state and the end-of-stream
    // mark are reset.
    if (!m_pInput || !m_pOutput || !m_pInput->IsConnected() || !m_pOutput->IsConnected()) {
        m_State = State_Stopped;
        m_bEOSDelivered = FALSE;
        return S_OK;
    }
    // Decommitting the input's allocator first makes an upstream thread
    // that waits for a buffer give up; then wait for a Receive in progress.
    m_pInput->Inactive();
    CAutoLock lockReceive(&m_csReceive);
    m_pOutput->Inactive();
    HRESULT hr = GuardCom("StopStreaming", [&] { return StopStreaming(); });
    // If StopStreaming fails, m_State keeps its value and the error is returned.
    if (SUCCEEDED(hr)) {
        m_State = State_Stopped;
        m_bEOSDelivered = FALSE;
    }
    return hr;
}

STDMETHODIMP CTransformFilter::Pause()
{
    CAutoLock lock(&m_csFilter);
    HRESULT hr = S_OK;
    if (m_State == State_Paused)
        return S_OK;
    if (!m_pInput || !m_pInput->IsConnected()) {
        // Nothing will arrive: let the downstream filters complete.
        if (m_pOutput && m_pOutput->IsConnected() && !m_bEOSDelivered) {
            m_pOutput->DeliverEndOfStream();
            // Remembered until Stop, so going from paused to running and back to paused does not
            // send a second end of stream.
            m_bEOSDelivered = TRUE;
        }
        m_State = State_Paused;
    } else if (!m_pOutput || !m_pOutput->IsConnected()) {
        m_State = State_Paused;
    } else {
        // StartStreaming runs only when leaving the stopped state; a pause from running keeps the
        // stream's resources. It comes before CBaseFilter::Pause activates the pins, and if it
        // fails they stay inactive.
        if (m_State == State_Stopped) {
            CAutoLock lockReceive(&m_csReceive);
            hr = GuardCom("StartStreaming", [&] { return StartStreaming(); });
        }
        if (SUCCEEDED(hr))
            hr = CBaseFilter::Pause();
    }
    // Each real pause starts with a fresh quality history: the next sample is not marked for an
    // earlier skip, and a new skip is reported again.
    m_bSampleSkipped = FALSE;
    m_bQualityChanged = FALSE;
    return hr;
}
