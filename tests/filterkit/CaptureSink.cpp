/*
 * Ends a graph and records what arrives, so that a test can inspect it from another thread. The
 * pin passes samples to Record and stream calls to AddEvent; both write under m_csRecords and
 * signal m_hChanged, on which the Wait methods sleep. The first samples can be held back, as a
 * renderer does, until a flush or stop drops them. End of stream is reported to the graph only
 * while running; before that it stays pending until Run.
 */
#include "CaptureSink.h"

#include <algorithm>

namespace kit {

CaptureSinkPin::CaptureSinkPin(CaptureSink* pFilter, HRESULT* phr)
    : CBaseInputPin(NAME("Kit capture pin"), pFilter, &pFilter->m_csFilter, phr, L"Input"), m_pSink(pFilter)
{}

HRESULT CaptureSinkPin::CheckMediaType(const CMediaType* pmt)
{
    const CaptureSinkConfig& c = m_pSink->m_config;
    // GUID_NULL accepts every major type, and an empty subtype list every subtype. S_FALSE counts
    // as a refusal.
    if (c.majortype != GUID_NULL && *pmt->Type() != c.majortype)
        return S_FALSE;
    if (c.subtypes.empty())
        return S_OK;
    for (const GUID& g : c.subtypes)
        if (*pmt->Subtype() == g)
            return S_OK;
    return S_FALSE;
}

STDMETHODIMP CaptureSinkPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps)
{
    if (!pProps)
        return E_POINTER;
    const ALLOCATOR_PROPERTIES& r = m_pSink->m_config.requirements;
    // A buffer count of 0 in the configuration means the sink has no requirements.
    if (r.cBuffers == 0)
        return E_NOTIMPL;
    *pProps = r;
    return S_OK;
}

STDMETHODIMP CaptureSinkPin::Receive(IMediaSample* pSample)
{
    // The base class refuses samples while flushing or stopped; those are neither recorded nor
    // held.
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK)
        return hr;
    m_pSink->Record(pSample);
    // The configured answer goes upstream after the sample is recorded, so a sample that gets an
    // error as its answer still shows up in the records.
    return m_pSink->m_config.answer;
}

STDMETHODIMP CaptureSinkPin::EndOfStream()
{
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    m_pSink->AddEvent(EventKind::EndOfStream);
    bool notify = false;
    {
        // State check and pending flag share one lock with Run, so a Run at this moment can't fall
        // between them: either this call reports completion or Run does.
        CAutoLock lock(&m_pSink->m_csFilter);
        if (m_pSink->m_State == State_Running)
            notify = true;
        else
            m_pSink->m_completePending = true;
    }
    // Not under the filter lock: the graph may hold its own lock while it
    // changes this filter's state.
    if (notify)
        m_pSink->NotifyEvent(EC_COMPLETE, S_OK, 0);
    return S_OK;
}

STDMETHODIMP CaptureSinkPin::BeginFlush()
{
    // The base class comes first, as it marks the pin as flushing; new samples are then refused
    // before the held ones are released.
    HRESULT hr = CBaseInputPin::BeginFlush();
    m_pSink->AddEvent(EventKind::BeginFlush);
    m_pSink->DropHeld();
    return hr;
}

STDMETHODIMP CaptureSinkPin::EndFlush()
{
    m_pSink->AddEvent(EventKind::EndFlush);
    {
        CAutoLock lock(&m_pSink->m_csRecords);
        // The end of stream belonged to the flushed data; new data may follow and end again.
        m_pSink->m_eos = false;
        m_pSink->m_completePending = false;
    }
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP CaptureSinkPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    CBasePin::NewSegment(tStart, tStop, dRate);
    m_pSink->AddEvent(EventKind::NewSegment, tStart, tStop, dRate);
    return S_OK;
}

HRESULT CaptureSinkPin::Inactive()
{
    // Held samples go back before the allocator is decommitted.
    m_pSink->DropHeld();
    return CBaseInputPin::Inactive();
}

// ---------------------------------------------------------------------------

CaptureSink::CaptureSink(const CaptureSinkConfig& config, HRESULT* phr)
    : CBaseFilter(NAME("Kit capture sink"), nullptr, &m_csFilter, CLSID_KitCaptureSink), m_config(config),
      m_pPin(nullptr), m_pPosition(nullptr), m_heldTotal(0), m_dropped(0), m_eos(false), m_completePending(false),
      m_hChanged(CreateEventA(nullptr, FALSE, FALSE, nullptr))
{
    CountConstruction();
    m_pPin = new (std::nothrow) CaptureSinkPin(this, phr);
    if (!m_pPin && phr)
        *phr = E_OUTOFMEMORY;
    if (m_pPin) {
        // Seeking calls on the sink are passed upstream through its input pin; TRUE marks the sink
        // as a renderer.
        HRESULT hr = CreatePosPassThru(GetOwner(), TRUE, m_pPin, &m_pPosition);
        if (FAILED(hr) && phr)
            *phr = hr;
    }
}

CaptureSink::~CaptureSink()
{
    // Held samples go back first, and the pass-through object is released before the pin it was
    // built on is deleted.
    DropHeld();
    if (m_pPosition)
        m_pPosition->Release();
    delete m_pPin;
    if (m_hChanged)
        CloseHandle(m_hChanged);
    CountDestruction();
}

CaptureSink* CaptureSink::Create(const CaptureSinkConfig& config, HRESULT* phr)
{
    return CreateChecked<CaptureSink>(phr, [&](HRESULT* h) { return new (std::nothrow) CaptureSink(config, h); });
}

STDMETHODIMP CaptureSink::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IAMFilterMiscFlags)
        return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    if ((riid == IID_IMediaSeeking || riid == IID_IMediaPosition) && m_pPosition)
        return m_pPosition->QueryInterface(riid, ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* CaptureSink::GetPin(int n)
{
    return n == 0 ? m_pPin : nullptr;
}

STDMETHODIMP CaptureSink::Run(REFERENCE_TIME tStart)
{
    bool notify = false;
    HRESULT hr;
    {
        CAutoLock lock(&m_csFilter);
        hr = CBaseFilter::Run(tStart);
        if (SUCCEEDED(hr) && m_completePending) {
            // Cleared under the lock so that a later Run doesn't report the same completion again;
            // the event itself is sent once the lock is free.
            m_completePending = false;
            notify = true;
        }
    }
    if (notify)
        NotifyEvent(EC_COMPLETE, S_OK, 0);
    return hr;
}

STDMETHODIMP CaptureSink::Pause()
{
    CAutoLock lock(&m_csFilter);
    // Only a start from stopped begins anew. Pausing a running graph keeps the end-of-stream state
    // and the count of held samples.
    if (m_State == State_Stopped) {
        CAutoLock records(&m_csRecords);
        m_eos = false;
        m_completePending = false;
        m_heldTotal = 0;
    }
    return CBaseFilter::Pause();
}

STDMETHODIMP CaptureSink::Stop()
{
    CAutoLock lock(&m_csFilter);
    // A completion not yet reported is dropped, or the next Run could announce the end of an
    // earlier session.
    m_completePending = false;
    return CBaseFilter::Stop();
}

void CaptureSink::Record(IMediaSample* pSample)
{
    // The copy is filled before the lock is taken, so readers wait only for the short step of
    // storing it.
    CapturedSample s;
    BYTE* p = nullptr;
    LONG n = pSample->GetActualDataLength();
    if (SUCCEEDED(pSample->GetPointer(&p)) && p && n > 0)
        s.data.assign(p, p + n);
    HRESULT hrTime = pSample->GetTime(&s.start, &s.stop);
    // GetTime also succeeds, with a code other than S_OK, when a sample has a start but no stop
    // time; hence two flags.
    s.hasTime = SUCCEEDED(hrTime);
    s.hasStop = hrTime == S_OK;
    s.sync = pSample->IsSyncPoint() == S_OK;
    s.discontinuity = pSample->IsDiscontinuity() == S_OK;
    s.preroll = pSample->IsPreroll() == S_OK;
    s.hasMediaTime = pSample->GetMediaTime(&s.mediaStart, &s.mediaStop) == S_OK;
    AM_MEDIA_TYPE* pmt = nullptr;
    // S_OK means the sample carries a new type. The structure returned is the caller's, so it is
    // freed after the copy.
    if (pSample->GetMediaType(&pmt) == S_OK && pmt) {
        s.typeChanged = true;
        s.type = *pmt;
        DeleteMediaType(pmt);
    }
    {
        CAutoLock lock(&m_csRecords);
        // m_heldTotal counts samples held since the last start, not those held now. With
        // holdSamples 2 the first two are held and the third is recorded, and dropping the two
        // doesn't make room for more. A held sample gets no entry in m_samples and no event.
        if (m_heldTotal < m_config.holdSamples) {
            // Held like a renderer's queue: the buffer stays out of the allocator.
            m_heldTotal++;
            pSample->AddRef();
            m_held.push_back(pSample);
        } else {
            m_samples.push_back(std::move(s));
            SinkEvent e = {EventKind::Sample, static_cast<int>(m_samples.size() - 1), 0, 0, 0};
            m_events.push_back(e);
        }
    }
    SetEvent(m_hChanged);
}

void CaptureSink::AddEvent(EventKind kind, REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    {
        CAutoLock lock(&m_csRecords);
        // Only sample events carry an index into m_samples; the others have -1.
        SinkEvent e = {kind, -1, start, stop, rate};
        m_events.push_back(e);
        if (kind == EventKind::EndOfStream)
            m_eos = true;
    }
    SetEvent(m_hChanged);
}

void CaptureSink::DropHeld()
{
    std::vector<IMediaSample*> held;
    {
        CAutoLock lock(&m_csRecords);
        // The list is swapped out under the lock and released outside it, because the last Release
        // returns a buffer to its allocator and may wake a thread waiting there.
        held.swap(m_held);
        m_dropped += static_cast<int>(held.size());
    }
    for (IMediaSample* p : held)
        p->Release();
    SetEvent(m_hChanged);
}

std::vector<CapturedSample> CaptureSink::Samples()
{
    CAutoLock lock(&m_csRecords);
    // A copy is returned, so the caller can read it while more samples arrive.
    return m_samples;
}

std::vector<SinkEvent> CaptureSink::Events()
{
    CAutoLock lock(&m_csRecords);
    return m_events;
}

int CaptureSink::HeldCount()
{
    CAutoLock lock(&m_csRecords);
    return static_cast<int>(m_held.size());
}

int CaptureSink::DroppedCount()
{
    CAutoLock lock(&m_csRecords);
    return m_dropped;
}

bool CaptureSink::EndOfStreamSeen()
{
    CAutoLock lock(&m_csRecords);
    return m_eos;
}

void CaptureSink::ClearRecords()
{
    CAutoLock lock(&m_csRecords);
    // Samples still held, and the count that limits them, are left alone.
    m_samples.clear();
    m_events.clear();
    m_dropped = 0;
    m_eos = false;
}

bool CaptureSink::WaitForSamples(int n, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        {
            CAutoLock lock(&m_csRecords);
            // Held samples count as arrived, although Samples() doesn't return them.
            if (static_cast<int>(m_samples.size() + m_held.size()) >= n)
                return true;
        }
        // Unsigned subtraction stays right when the tick count wraps around. The condition is
        // tested before the time, so a timeout of 0 still checks once.
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs)
            return false;
        // The event wakes one waiter and then resets, so another thread may have used up the
        // signal. Waiting 50 ms at most and testing again covers that.
        WaitForSingleObject(m_hChanged, std::min<DWORD>(timeoutMs - elapsed, 50));
    }
}

bool CaptureSink::WaitForEndOfStream(DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (EndOfStreamSeen())
            return true;
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs)
            return false;
        WaitForSingleObject(m_hChanged, std::min<DWORD>(timeoutMs - elapsed, 50));
    }
}

HRESULT CaptureSink::ConnectBehind(IGraphBuilder* graph, IPin* output, const wchar_t* name, CaptureSink** sink,
                                   IBaseFilter** filter)
{
    CaptureSinkConfig config;
    config.majortype = GUID_NULL;
    HRESULT hr = S_OK;
    *sink = Create(config, &hr);
    *filter = nullptr;
    if (!*sink)
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    (*sink)->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(filter));
    // From here on *filter holds a reference that the caller must release, even if adding or
    // connecting fails. *sink is a plain pointer to the same object, without a reference of its
    // own.
    hr = graph->AddFilter(*filter, name);
    if (FAILED(hr))
        return hr;
    return graph->ConnectDirect(output, (*sink)->Pin(), nullptr);
}

}  // namespace kit
