/*
 * Copies each incoming sample to the connected outputs and repeats stream events to them. Receive,
 * under m_csReceive, takes a list from ConnectedOutputs and calls DeliverCopy on each pin; the
 * other stream calls loop over the same kind of list. m_csFilter guards the pin list. Outputs
 * offer just the input's current type, so the input has to connect first, and each output that
 * connects lets the filter add another free one.
 */
#include "InfTeeFilter.h"

#include <uuids.h>

#include <cstring>
#include <cwchar>

// ---- input ----

TeeInputPin::TeeInputPin(InfTeeFilter* filter, HRESULT* phr)
    : CBaseInputPin(NAME("Tee input"), filter, &filter->m_csFilter, phr, L"Input"), m_tee(filter)
{}

// Asks the pins downstream of the outputs. Anything but S_OK is a refusal, S_FALSE included.
HRESULT TeeInputPin::CheckMediaType(const CMediaType* pmt)
{
    for (TeeOutputPin* out : m_tee->ConnectedOutputs()) {
        IPin* peer = out->GetConnected();
        if (peer && peer->QueryAccept(pmt) != S_OK)
            return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return S_OK;
}

HRESULT TeeInputPin::CompleteConnect(IPin* pReceivePin)
{
    HRESULT hr = CBaseInputPin::CompleteConnect(pReceivePin);
    if (FAILED(hr))
        return hr;
    // Outputs connected under an earlier input type take the new one.
    for (TeeOutputPin* out : m_tee->ConnectedOutputs())
        if (out->CurrentMediaType() != m_mt)
            m_tee->ReconnectPin(out, &m_mt);
    return S_OK;
}

STDMETHODIMP TeeInputPin::Receive(IMediaSample* pSample)
{
    // Held through the whole delivery, so that an end of stream cannot overtake a sample still on
    // its way to the outputs.
    CAutoLock lock(&m_tee->m_csReceive);
    // The base class checks the pin's state; its S_FALSE during a flush goes back upstream and
    // nothing is delivered.
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK)
        return hr;
    // One output that fails (or went away) does not starve the others.
    HRESULT first = S_OK;
    int delivered = 0;
    for (TeeOutputPin* out : m_tee->ConnectedOutputs()) {
        const HRESULT r = out->DeliverCopy(pSample);
        if (r == S_OK)
            delivered++;
        else if (FAILED(r) && first == S_OK)
            first = r;
    }
    // With one output succeeding and one failing the result is S_OK. The first error is reported
    // only when no output took the sample.
    return delivered || first == S_OK ? S_OK : first;
}

STDMETHODIMP TeeInputPin::EndOfStream()
{
    CAutoLock lock(&m_tee->m_csReceive);
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    for (TeeOutputPin* out : m_tee->ConnectedOutputs())
        out->DeliverEndOfStream();
    return S_OK;
}

STDMETHODIMP TeeInputPin::BeginFlush()
{
    // Does not take m_csReceive: a Receive blocked downstream may hold it, and this flush is what
    // releases that call. The input is marked as flushing before the outputs are told, so new
    // samples are already refused.
    CAutoLock lock(&m_tee->m_csFilter);
    CBaseInputPin::BeginFlush();
    for (TeeOutputPin* out : m_tee->ConnectedOutputs())
        out->DeliverBeginFlush();
    return S_OK;
}

STDMETHODIMP TeeInputPin::EndFlush()
{
    CAutoLock lock(&m_tee->m_csFilter);
    // The reverse order of BeginFlush: downstream leaves the flush before the input accepts
    // samples again.
    for (TeeOutputPin* out : m_tee->ConnectedOutputs())
        out->DeliverEndFlush();
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP TeeInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    CBasePin::NewSegment(tStart, tStop, dRate);
    for (TeeOutputPin* out : m_tee->ConnectedOutputs())
        out->DeliverNewSegment(tStart, tStop, dRate);
    return S_OK;
}

// ---- outputs ----

TeeOutputPin::TeeOutputPin(InfTeeFilter* filter, HRESULT* phr, LPCWSTR name)
    : CBaseOutputPin(NAME("Tee output"), filter, &filter->m_csFilter, phr, name), m_tee(filter)
{}

TeeOutputPin::~TeeOutputPin()
{
    if (m_pPosition)
        m_pPosition->Release();
}

// Position and seeking requests are answered by a pass-through object that forwards them to
// whatever feeds the input pin. It is created on the first request and kept until the pin is
// destroyed.
STDMETHODIMP TeeOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IMediaPosition || riid == IID_IMediaSeeking) {
        {
            CAutoLock lock(&m_csPosition);
            if (!m_pPosition) {
                // The pin's owner becomes the outer object, so interfaces handed out by the
                // pass-through share the pin's identity and reference count.
                HRESULT hr = CreatePosPassThru(GetOwner(), FALSE, static_cast<IPin*>(m_tee->m_input), &m_pPosition);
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

HRESULT TeeOutputPin::CheckConnect(IPin* pPin)
{
    if (!m_tee->m_input->IsConnected())
        return VFW_E_NOT_CONNECTED;
    return CBaseOutputPin::CheckConnect(pPin);
}

HRESULT TeeOutputPin::CheckMediaType(const CMediaType* pmt)
{
    if (!m_tee->m_input->IsConnected())
        return VFW_E_NOT_CONNECTED;
    return *pmt == m_tee->m_input->CurrentMediaType() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT TeeOutputPin::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (!m_tee->m_input->IsConnected())
        return E_UNEXPECTED;
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    *pmt = m_tee->m_input->CurrentMediaType();
    return S_OK;
}

HRESULT TeeOutputPin::CompleteConnect(IPin* pReceivePin)
{
    HRESULT hr = CBaseOutputPin::CompleteConnect(pReceivePin);
    // This pin already counts as connected here, so AddFreeOutput does not mistake it for the free
    // one.
    if (SUCCEEDED(hr))
        m_tee->AddFreeOutput();
    return hr;
}

HRESULT TeeOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    // Buffers as large as the upstream ones, so that every sample fits.
    long size = static_cast<long>(m_tee->m_input->CurrentMediaType().GetSampleSize());
    ALLOCATOR_PROPERTIES upstream = {};
    if (IMemAllocator* a = m_tee->m_input->Allocator())
        if (SUCCEEDED(a->GetProperties(&upstream)) && upstream.cbBuffer > size)
            size = upstream.cbBuffer;
    if (pProp->cBuffers < 1)
        pProp->cBuffers = upstream.cBuffers;
    // The larger of the type's sample size and the upstream buffer size wins; 64 KiB is used when
    // neither gives a positive size.
    return SetBufferSize(pAlloc, pProp, size > 0 ? size : 64 * 1024);
}

HRESULT TeeOutputPin::DeliverCopy(IMediaSample* pSample)
{
    REFERENCE_TIME start = 0, stop = 0;
    // S_OK means both times are valid, another success code means only the start is, and a failure
    // means neither. The three cases are kept apart below.
    const HRESULT timeResult = pSample->GetTime(&start, &stop);
    IMediaSample* out = nullptr;
    HRESULT hr =
        GetDeliveryBuffer(&out, SUCCEEDED(timeResult) ? &start : nullptr, timeResult == S_OK ? &stop : nullptr, 0);
    if (FAILED(hr))
        return hr;
    BYTE* src = nullptr;
    BYTE* dst = nullptr;
    const long length = pSample->GetActualDataLength();
    // The buffer must be released on this path too, or the allocator would run out of samples.
    if (FAILED(pSample->GetPointer(&src)) || FAILED(out->GetPointer(&dst)) || length > out->GetSize()) {
        out->Release();
        return E_FAIL;
    }
    std::memcpy(dst, src, static_cast<size_t>(length));
    out->SetActualDataLength(length);
    if (timeResult == S_OK)
        out->SetTime(&start, &stop);
    else if (SUCCEEDED(timeResult))
        out->SetTime(&start, nullptr);
    else
        out->SetTime(nullptr, nullptr);
    LONGLONG mediaStart = 0, mediaStop = 0;
    if (pSample->GetMediaTime(&mediaStart, &mediaStop) == S_OK)
        out->SetMediaTime(&mediaStart, &mediaStop);
    // "No" is reported as S_FALSE, which is a success code, so these flags are compared with S_OK.
    out->SetSyncPoint(pSample->IsSyncPoint() == S_OK);
    out->SetPreroll(pSample->IsPreroll() == S_OK);
    out->SetDiscontinuity(pSample->IsDiscontinuity() == S_OK);
    // A sample carries a type only when the format changes. The returned type is a copy the caller
    // must free.
    AM_MEDIA_TYPE* type = nullptr;
    if (pSample->GetMediaType(&type) == S_OK && type) {
        out->SetMediaType(type);
        DeleteMediaType(type);
    }
    hr = Deliver(out);
    // Deliver does not take over the reference from GetDeliveryBuffer.
    out->Release();
    return hr;
}

// ---- filter ----

InfTeeFilter::InfTeeFilter(LPUNKNOWN outer, HRESULT* phr)
    : CBaseFilter(NAME("Infinite Pin Tee Filter"), outer, &m_csFilter, CLSID_InfTee, phr)
{
    m_input = new (std::nothrow) TeeInputPin(this, phr);
    if (!m_input) {
        *phr = E_OUTOFMEMORY;
        return;
    }
    AddFreeOutput();
}

// Pins pass their reference counting on to the filter, so they are deleted here rather than
// released.
InfTeeFilter::~InfTeeFilter()
{
    for (TeeOutputPin* p : m_outputs)
        delete p;
    delete m_input;
}

int InfTeeFilter::GetPinCount()
{
    CAutoLock lock(&m_csFilter);
    return 1 + static_cast<int>(m_outputs.size());
}

// Pin 0 is the input and pin n is output n - 1 of the list; other numbers give null.
CBasePin* InfTeeFilter::GetPin(int n)
{
    CAutoLock lock(&m_csFilter);
    if (n == 0)
        return m_input;
    if (n > 0 && n <= static_cast<int>(m_outputs.size()))
        return m_outputs[static_cast<size_t>(n - 1)];
    return nullptr;
}

// Does nothing while any output is unconnected, so a disconnected pin is reused before a new one
// is made.
void InfTeeFilter::AddFreeOutput()
{
    CAutoLock lock(&m_csFilter);
    for (TeeOutputPin* p : m_outputs)
        if (!p->IsConnected())
            return;
    wchar_t name[24];
    swprintf(name, 24, L"Output%d", m_nextNumber);
    HRESULT hr = S_OK;
    auto* pin = new (std::nothrow) TeeOutputPin(this, &hr, name);
    if (!pin || FAILED(hr)) {
        delete pin;
        return;
    }
    // Advanced only once the pin exists, so a failed attempt leaves no gap in the names.
    m_nextNumber++;
    m_outputs.push_back(pin);
    // Makes pin enumerators already handed out notice that the list has changed.
    IncrementPinVersion();
}

// Returns a copy, so callers can deliver without holding m_csFilter through this call.
std::vector<TeeOutputPin*> InfTeeFilter::ConnectedOutputs()
{
    CAutoLock lock(&m_csFilter);
    std::vector<TeeOutputPin*> connected;
    for (TeeOutputPin* p : m_outputs)
        if (p->IsConnected())
            connected.push_back(p);
    return connected;
}
