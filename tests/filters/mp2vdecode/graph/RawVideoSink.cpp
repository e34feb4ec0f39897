/*
 * Ends a decoder graph in a filter with one input pin that passes samples to a test's callback and
 * counts them. The pin does the work and writes its results into the filter, which holds the
 * configuration, the counters and the lock they share. A sample passes the base class checks
 * first, then goes to the callback on the upstream thread, so a callback that waits holds up the
 * decoder. The end of the stream sets a flag and raises EC_COMPLETE.
 */
#include "RawVideoSink.h"

#include <uuids.h>

RawVideoSinkPin::RawVideoSinkPin(RawVideoSink* sink, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin(NAME("RawVideoSinkPin"), sink, lock, phr, L"In"), sink_(sink)
{}

HRESULT RawVideoSinkPin::CheckMediaType(const CMediaType* mt)
{
    if (*mt->Type() != MEDIATYPE_Video)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const std::vector<GUID>& accepted = sink_->config_.subtypes;
    if (accepted.empty())
        return S_OK;
    for (const GUID& g : accepted)
        if (g == *mt->Subtype())
            return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
}

STDMETHODIMP RawVideoSinkPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt)
{
    if (!connector || !mt)
        return E_POINTER;
    {
        CAutoLock lock(m_pLock);
        // The base class refuses a pin that is already connected, so a type change from the same
        // upstream pin is settled here, under the same subtype rules as a first connection.
        if (IsConnected() && connector == GetConnected()) {
            // The upstream pin changes the type of an existing connection.
            if (!sink_->config_.acceptReconnection)
                return VFW_E_TYPE_NOT_ACCEPTED;
            CMediaType type(*mt);
            if (CheckMediaType(&type) != S_OK)
                return VFW_E_TYPE_NOT_ACCEPTED;
            ++sink_->reconnections_;
            return SetMediaType(&type);
        }
    }
    return CBaseInputPin::ReceiveConnection(connector, mt);
}

STDMETHODIMP RawVideoSinkPin::Receive(IMediaSample* sample)
{
    HRESULT hr = CBaseInputPin::Receive(sample);
    // S_FALSE, the base class's answer during a flush, stops here too, so flushed samples are
    // neither counted nor handed on.
    if (hr != S_OK)
        return hr;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    REFERENCE_TIME start = 0, stop = 0;
    // Without a time stamp the call fails, start stays 0 and the callback gets timed as false.
    const bool timed = SUCCEEDED(sample->GetTime(&start, &stop));
    if (sink_->config_.onSample)
        sink_->config_.onSample(data, sample->GetActualDataLength(), start, stop, timed);
    InterlockedIncrement(&sink_->samples_);
    ++received_;
    const RawVideoSinkConfig& c = sink_->config_;
    // With lateEvery 3 the message follows samples 3, 6, 9 and so on; 0 turns it off.
    if (c.lateEvery > 0 && received_ % c.lateEvery == 0) {
        IQualityControl* qc = nullptr;
        if (GetConnected() &&
            SUCCEEDED(GetConnected()->QueryInterface(IID_IQualityControl, reinterpret_cast<void**>(&qc)))) {
            Quality q = {Famine, 500, c.lateness, start};
            qc->Notify(sink_, q);
            qc->Release();
        }
    }
    return S_OK;
}

STDMETHODIMP RawVideoSinkPin::EndOfStream()
{
    sink_->ended_ = true;
    sink_->NotifyEvent(EC_COMPLETE, S_OK, 0);
    return S_OK;
}

RawVideoSink* RawVideoSink::Create(const RawVideoSinkConfig& config, HRESULT* phr)
{
    HRESULT hr = S_OK;
    RawVideoSink* sink = new (std::nothrow) RawVideoSink(config, &hr);
    if (sink && FAILED(hr)) {
        delete sink;
        sink = nullptr;
    }
    if (phr)
        *phr = sink ? S_OK : (FAILED(hr) ? hr : E_OUTOFMEMORY);
    // A new filter starts with no references; this one belongs to the caller, who must release it.
    if (sink)
        sink->AddRef();
    return sink;
}

static const CLSID kRawVideoSinkClsid = {0x6D2F41A3, 0x8E51, 0x4C27, {0x9A, 0x10, 0x3B, 0x55, 0x71, 0xC2, 0x0D, 0x44}};

RawVideoSink::RawVideoSink(const RawVideoSinkConfig& config, HRESULT* phr)
    : CBaseFilter(NAME("RawVideoSink"), nullptr, &lock_, kRawVideoSinkClsid), config_(config)
{
    pin_ = new (std::nothrow) RawVideoSinkPin(this, &lock_, phr);
    if (!pin_ && phr)
        *phr = E_OUTOFMEMORY;
}

RawVideoSink::~RawVideoSink()
{
    // The pin has no lifetime of its own: its references count on the filter.
    delete pin_;
}

CMediaType RawVideoSink::CurrentType()
{
    CAutoLock lock(&lock_);
    return pin_->CurrentMediaType();
}

STDMETHODIMP RawVideoSink::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IAMFilterMiscFlags)
        return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}
