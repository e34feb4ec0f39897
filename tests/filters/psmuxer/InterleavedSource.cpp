/*
 * Feeds two output pins from a single thread, so a block on one pin holds up the other. Run starts
 * the thread, which sends the audio lead, then alternates video and audio and finally ends both
 * streams. Stop and the destructor raise quit_ and join the thread; the pins must outlive it,
 * because it delivers through them.
 */
#include "InterleavedSource.h"

#include <algorithm>
#include <cstring>

class InterleavedPin : public CBaseOutputPin {
public:
    InterleavedPin(CBaseFilter* f, CCritSec* lock, HRESULT* phr, LPCWSTR name, const CMediaType& type)
        : CBaseOutputPin("interleaved", f, lock, phr, name), type_(type)
    {}
    // Only an exact match with the configured type is accepted, so a connection cannot settle on
    // another one.
    HRESULT CheckMediaType(const CMediaType* pmt) override { return *pmt == type_ ? S_OK : S_FALSE; }
    HRESULT GetMediaType(int position, CMediaType* pmt) override
    {
        if (position < 0)
            return E_INVALIDARG;
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        *pmt = type_;
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request) override
    {
        // Few buffers, as a splitter has: the receiver must not need more.
        request->cBuffers = 4;
        request->cbBuffer = 4096;
        request->cbAlign = 1;
        request->cbPrefix = 0;
        ALLOCATOR_PROPERTIES actual = {};
        return alloc->SetProperties(request, &actual);
    }
    // Waits for a free buffer, then returns only when the receiver's Receive does. Data beyond the
    // buffer size is cut off; the largest chunk FileSource makes, 4093 bytes, fits into 4096.
    HRESULT Send(const std::vector<BYTE>& data)
    {
        IMediaSample* s = nullptr;
        HRESULT hr = GetDeliveryBuffer(&s, nullptr, nullptr, 0);
        if (FAILED(hr))
            return hr;
        BYTE* p = nullptr;
        s->GetPointer(&p);
        const long n = std::min<long>(long(data.size()), s->GetSize());
        std::memcpy(p, data.data(), size_t(n));
        s->SetActualDataLength(n);
        hr = Deliver(s);
        s->Release();
        return hr;
    }

private:
    CMediaType type_;
};

InterleavedSource::InterleavedSource(const kit::PushSourceConfig& video, const kit::PushSourceConfig& audio,
                                     int lead, HRESULT* phr)
    : CBaseFilter("interleaved source", nullptr, &lock_, GUID_NULL, phr), configs_{video, audio}, lead_(lead)
{
    pins_[0] = new InterleavedPin(this, &lock_, phr, L"Video", video.types.front());
    pins_[1] = new InterleavedPin(this, &lock_, phr, L"Audio", audio.types.front());
}

InterleavedSource::~InterleavedSource()
{
    quit_ = true;
    if (thread_.joinable())
        thread_.join();
    delete pins_[0];
    delete pins_[1];
}

CBasePin* InterleavedSource::GetPin(int n)
{
    return n == 0 || n == 1 ? pins_[n] : nullptr;
}

STDMETHODIMP InterleavedSource::Run(REFERENCE_TIME start)
{
    const HRESULT hr = CBaseFilter::Run(start);
    // A second Run without a Stop keeps the running thread; assigning over a joinable std::thread
    // would terminate the process. After a Stop the new thread starts again at the first sample.
    if (SUCCEEDED(hr) && !thread_.joinable()) {
        quit_ = false;
        thread_ = std::thread(&InterleavedSource::Stream, this);
    }
    return hr;
}

STDMETHODIMP InterleavedSource::Stop()
{
    quit_ = true;
    // The pins' allocators are decommitted first: a thread waiting for a
    // buffer gets its failure and ends.
    const HRESULT hr = CBaseFilter::Stop();
    if (thread_.joinable())
        thread_.join();
    return hr;
}

void InterleavedSource::Stream()
{
    size_t next[2] = {0, 0};
    const size_t count[2] = {configs_[0].samples.size(), configs_[1].samples.size()};
    bool ok = true;
    auto send = [&](int pin) {
        // Results other than S_OK, S_FALSE included, end the sending on both pins.
        if (next[pin] < count[pin] && ok && !quit_)
            ok = pins_[pin]->Send(configs_[pin].samples[next[pin]++].data) == S_OK;
    };
    // With a lead of 3 and five samples each, the order is A0 A1 A2 V0 A3 V1 A4 V2 V3 V4.
    for (int i = 0; i < lead_; ++i)
        send(1);
    while (ok && !quit_ && (next[0] < count[0] || next[1] < count[1])) {
        send(0);
        send(1);
    }
    // Both pins get their end of stream here, also after a failure or a stop, so the shorter
    // stream is not ended before the longer one.
    for (InterleavedPin* p : pins_)
        p->DeliverEndOfStream();
}
