/*
 * Carries media from the upstream filters into the multiplexer and its output back into the graph.
 * On the input side Receive copies samples into a queue under queueLock_, and the engine's reader
 * thread takes them out through GetData; changed_ wakes whichever side is waiting. On the output
 * side Notify packs the engine's bytes into samples under sampleLock_. An input's end travels as a
 * marker behind its samples. Flush has to send the last partial sample before
 * DeliverEndOfStreamOnce, because bytes that come after the end of stream are dropped.
 */
#include "MuxPins.h"

#include "MpegMuxFilter.h"

#include <DebugTrace.h>
#include <dshow_subtypes.h>

#include <cstring>

// {00000050-0000-0010-8000-00AA00389B71}: the MPEG-1 audio payload form.
static const GUID kMpeg1AudioPayload = {0x00000050, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

CSourceInputPin::CSourceInputPin(const char* name, CMpegMuxFilter* filter, CCritSec* lock, HRESULT* phr,
                                 LPCWSTR pinName, int index)
    : CBaseInputPin(name, filter, lock, phr, pinName), filter_(filter), index_(index)
{}

CSourceInputPin::~CSourceInputPin()
{
    ReleaseQueue();
}

STDMETHODIMP CSourceInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props)
{
    if (!props)
        return E_POINTER;
    // Only a suggestion to the upstream filter: Receive copies the bytes out, so other counts and
    // sizes work as well.
    props->cBuffers = 1000;
    props->cbBuffer = 2048;
    props->cbAlign = 1;
    props->cbPrefix = 0;
    return S_OK;
}

HRESULT CSourceInputPin::CheckStreaming()
{
    {
        // CBaseInputPin::Receive asks here first, so a stopping pin turns a sample away before its
        // bytes are copied. The lock ends with this block and is not held during the base call.
        std::lock_guard<std::mutex> g(queueLock_);
        if (stopping_)
            return VFW_E_WRONG_STATE;
    }
    return CBaseInputPin::CheckStreaming();
}

STDMETHODIMP CSourceInputPin::Receive(IMediaSample* sample)
{
    const HRESULT hr = CBaseInputPin::Receive(sample);
    DbgLog((LOG_TRACE, 3, "Receive on %d: %x", index_, unsigned(hr)));
    if (hr != S_OK)
        return hr;
    Entry e = {QUEUE_SAMPLE, {}, 0, false};
    BYTE* p = nullptr;
    // A sample without readable bytes still becomes an entry; GetData then returns 0 with a null
    // pointer and length 0.
    const long n = SUCCEEDED(sample->GetPointer(&p)) && p ? sample->GetActualDataLength() : 0;
    if (n > 0)
        e.data.assign(p, p + n);
    REFERENCE_TIME stop = 0;
    e.timed = SUCCEEDED(sample->GetTime(&e.start, &stop));
    // The bytes are copied before the lock is taken, so a large copy does not hold up the reader.
    // HasRoom lets two entries in whatever their size, then more while under 16 MiB are queued:
    // after two of 5 MiB a third of 8 MiB still enters, and at 18 MiB the next one waits.
    std::unique_lock<std::mutex> g(queueLock_);
    // The upstream thread waits only while the queue is full.
    changed_.wait(g, [this] { return stopping_ || flushing_ || HasRoom(); });
    // A sample that waited for room while a flush began belongs before it.
    if (stopping_ || flushing_)
        return S_FALSE;
    // Counted before the move, which leaves e.data empty.
    queuedBytes_ += e.data.size();
    queue_.push_back(std::move(e));
    changed_.notify_all();
    return S_OK;
}

void CSourceInputPin::QueueMarker(int marker)
{
    std::unique_lock<std::mutex> g(queueLock_);
    // Stopping ends the wait but the marker is queued all the same, beyond the limit if need be,
    // so its order behind the samples is kept.
    changed_.wait(g, [this] { return stopping_ || HasRoom(); });
    queue_.push_back({marker, {}, 0, false});
    changed_.notify_all();
}

STDMETHODIMP CSourceInputPin::EndOfStream()
{
    DbgLog((LOG_TRACE, 2, "___EOS____ON  = %d", index_));
    QueueMarker(QUEUE_END_OF_STREAM);
    filter_->NoteInputEnded();
    // End of stream goes downstream when the pass has ended and its last
    // bytes are out, not at the first input's end: the CD rules go on
    // until both inputs end.
    DbgLog((LOG_TRACE, 3, "start EndOfStream() on = %d", index_));
    const HRESULT hr = CBaseInputPin::EndOfStream();
    DbgLog((LOG_TRACE, 3, "end EndOfStream() on = %d", index_));
    return hr;
}

// A flush (a seek upstream, which splitters also make as the graph starts)
// drops what waits in the queue; the stream goes on behind it: the pass's
// reader keeps waiting for the samples after the flush.
STDMETHODIMP CSourceInputPin::BeginFlush()
{
    {
        std::lock_guard<std::mutex> g(queueLock_);
        // Clearing makes room, which alone would let a waiting Receive append its old sample.
        // Setting flushing_ under the same lock makes that Receive return S_FALSE instead.
        queue_.clear();
        queuedBytes_ = 0;
        flushing_ = true;
        changed_.notify_all();
    }
    return CBaseInputPin::BeginFlush();
}

STDMETHODIMP CSourceInputPin::EndFlush()
{
    {
        std::lock_guard<std::mutex> g(queueLock_);
        flushing_ = false;
        changed_.notify_all();
    }
    return CBaseInputPin::EndFlush();
}

// Blocks until an entry is there or the pin is stopping. Stopping does not discard what is queued:
// the reader gets the remaining entries first and 1 only when the queue is empty. The returned
// pointer refers to handedOut_ and holds until the next GetData, Drop or Reset.
int CSourceInputPin::GetData(const BYTE** data, long* length, int64_t* time)
{
    std::unique_lock<std::mutex> g(queueLock_);
    handedOut_.clear();
    for (;;) {
        changed_.wait(g, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) {
            // Stopping with nothing queued: the stream ends here.
            endOfStream_ = true;
            return 1;
        }
        Entry e = std::move(queue_.front());
        queue_.pop_front();
        queuedBytes_ -= e.data.size();
        changed_.notify_all();
        if (e.marker == QUEUE_END_OF_STREAM) {
            endOfStream_ = true;
            return 1;
        }
        if (e.marker == QUEUE_END_VOLUME || e.marker == QUEUE_START_VOLUME) {
            // The filter is called without the lock, since std::mutex is not recursive and the
            // callback could otherwise deadlock by coming back to this pin. The loop then looks at
            // the queue afresh, as it may have changed meanwhile.
            g.unlock();
            filter_->OnVolumeMarker();
            g.lock();
            continue;
        }
        if (time)
            *time = e.timed ? e.start : -1;
        handedOut_ = std::move(e.data);
        *data = handedOut_.empty() ? nullptr : handedOut_.data();
        *length = long(handedOut_.size());
        return 0;
    }
}

void CSourceInputPin::ReleaseQueue()
{
    std::lock_guard<std::mutex> g(queueLock_);
    queue_.clear();
    queuedBytes_ = 0;
    handedOut_.clear();
}

void CSourceInputPin::Reset()
{
    // ReleaseQueue takes queueLock_ itself, so it has to run before the guard below.
    ReleaseQueue();
    std::lock_guard<std::mutex> g(queueLock_);
    stopping_ = false;
    flushing_ = false;
    endOfStream_ = false;
    changed_.notify_all();
}

// Wakes both kinds of waiter: with true, a blocked Receive gives up with S_FALSE and a reader on
// an empty queue gets the end of the stream.
void CSourceInputPin::SetStopping(bool stopping)
{
    std::lock_guard<std::mutex> g(queueLock_);
    stopping_ = stopping;
    changed_.notify_all();
}

void CSourceInputPin::SetRunning()
{
    SetStopping(false);
}

CVideoInputPin::CVideoInputPin(CMpegMuxFilter* filter, CCritSec* lock, HRESULT* phr)
    : CSourceInputPin("Video In", filter, lock, phr, L"Video In", 0)
{}

HRESULT CVideoInputPin::CheckMediaType(const CMediaType* pmt)
{
    if (*pmt->Type() != MEDIATYPE_Video && *pmt->Type() != MEDIATYPE_Stream) {
        streamType_ = kPinRejected;
        return S_FALSE;
    }
    // Whatever is not one of the two MPEG-1 subtypes counts as MPEG-2, a MEDIATYPE_Stream with an
    // unknown subtype included. The filter is told during the check, before a connection is made.
    const bool mpeg1 = *pmt->Subtype() == MEDIASUBTYPE_MPEG1Video || *pmt->Subtype() == MEDIASUBTYPE_MPEG1Payload;
    filter_->SetVideoType(mpeg1 ? 1 : 2);
    streamType_ = kPinVideo;
    return S_OK;
}

CAudioInputPin::CAudioInputPin(CMpegMuxFilter* filter, CCritSec* lock, HRESULT* phr)
    : CSourceInputPin("Audio In", filter, lock, phr, L"Audio In", 1)
{}

HRESULT CAudioInputPin::CheckMediaType(const CMediaType* pmt)
{
    if (*pmt->Type() != MEDIATYPE_Audio && *pmt->Type() != MEDIATYPE_Stream) {
        streamType_ = kPinRejected;
        return S_FALSE;
    }
    const GUID& sub = *pmt->Subtype();
    const bool mpeg = sub == kMpeg1AudioPayload || sub == MEDIASUBTYPE_MPEG2_AUDIO || sub == MEDIASUBTYPE_MPEG1Audio;
    // AC-3 is the fallback: a type that passed the test above without one of the three MPEG
    // subtypes is reported as kPinAc3.
    streamType_ = mpeg ? kPinMpegAudio : kPinAc3;
    return S_OK;
}

CSinkOutputPin::CSinkOutputPin(const char* name, CMpegMuxFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR pinName)
    : CBaseOutputPin(name, filter, lock, phr, pinName), filter_(filter)
{}

CSinkOutputPin::~CSinkOutputPin()
{
    DropSample();
}

void CSinkOutputPin::DropSample()
{
    CAutoLock l(&sampleLock_);
    if (sample_)
        sample_->Release();
    sample_ = nullptr;
    buffer_ = nullptr;
    size_ = pos_ = 0;
}

// Sends the current sample with pos_ valid bytes and gives up the pin's reference whatever the
// result. True means that writing may go on, also when there was no sample; S_FALSE from
// downstream counts as a refusal. Callers hold sampleLock_.
bool CSinkOutputPin::DeliverFull()
{
    if (!sample_)
        return true;
    sample_->SetActualDataLength(pos_);
    const HRESULT hr = Deliver(sample_);
    sample_->Release();
    sample_ = nullptr;
    buffer_ = nullptr;
    size_ = pos_ = 0;
    return hr == S_OK;
}

void CSinkOutputPin::Notify(int type, const void* data, long length)
{
    // Muted output is discarded, not kept for later.
    if (muted_)
        return;
    CAutoLock l(&sampleLock_);
    if (eosSent_ || !IsConnected()) {
        if (sample_) {
            sample_->Release();
            sample_ = nullptr;
            size_ = pos_ = 0;
        }
        if (type == -1 || type == 3)
            finished_ = true;
        return;
    }
    if (type == 1) {
        const BYTE* p = static_cast<const BYTE*>(data);
        while (length > 0) {
            // A full sample goes out only when another byte needs room. With 1000-byte buffers a
            // 2048-byte write delivers two samples and leaves 48 bytes in a third, which waits for
            // more data or for Flush.
            if (!sample_ || pos_ >= size_) {
                if (!DeliverFull()) {
                    finished_ = true;  // downstream refused: nothing more can go out
                    return;
                }
                // Wait for a free buffer: the multiplexed bytes must not be lost.
                IMediaSample* s = nullptr;
                if (FAILED(GetDeliveryBuffer(&s, nullptr, nullptr, 0)) || !s) {
                    finished_ = true;
                    return;
                }
                sample_ = s;
                sample_->GetPointer(&buffer_);
                size_ = sample_->GetSize();
                pos_ = 0;
            }
            const long n = length < size_ - pos_ ? length : size_ - pos_;
            std::memcpy(buffer_ + pos_, p, size_t(n));
            pos_ += n;
            p += n;
            length -= n;
        }
        return;
    }
    if (sample_) {
        sample_->Release();
        sample_ = nullptr;
        size_ = pos_ = 0;
    }
    // Type 2 leaves the pin open, so the next bytes start a new sample; other events end it.
    if (type != 2)
        finished_ = true;
}

void CSinkOutputPin::Flush()
{
    CAutoLock l(&sampleLock_);
    if (sample_ && !eosSent_ && IsConnected())
        DeliverFull();
    else if (sample_) {
        sample_->Release();
        sample_ = nullptr;
        size_ = pos_ = 0;
    }
    finished_ = true;
}

HRESULT CSinkOutputPin::DeliverEndOfStreamOnce(int causedBy)
{
    CAutoLock l(&sampleLock_);
    if (eosSent_)
        return S_OK;
    // Set before the call and under sampleLock_, so no bytes can follow the end of stream. An
    // unconnected pin is marked too and reports S_OK.
    eosSent_ = true;
    DbgLog((LOG_TRACE, 2, "DeliverEndOfStream() on pin %d", causedBy));
    return IsConnected() ? DeliverEndOfStream() : S_OK;
}

// Leaves eosSent_ alone: without ClearEndOfStream as well, Notify goes on dropping the bytes of
// the next run.
void CSinkOutputPin::Reset()
{
    DropSample();
    muted_ = false;
    finished_ = false;
}

CStreamOutputPin::CStreamOutputPin(CMpegMuxFilter* filter, CCritSec* lock, HRESULT* phr)
    : CSinkOutputPin("MPEG Stream Out", filter, lock, phr, L"MPEG Stream Out")
{}

HRESULT CStreamOutputPin::CheckMediaType(const CMediaType*)
{
    return S_OK;
}

HRESULT CStreamOutputPin::GetMediaType(int position, CMediaType* pmt)
{
    if (position < 0)
        return E_INVALIDARG;
    if (position > 1)
        return VFW_S_NO_MORE_ITEMS;
    pmt->InitMediaType();
    pmt->SetType(&MEDIATYPE_Stream);
    pmt->SetSubtype(position == 0 ? &MEDIASUBTYPE_MPEG2_PROGRAM : &MEDIASUBTYPE_MPEG1System);
    pmt->SetFormatType(&GUID_NULL);
    return S_OK;
}

HRESULT CStreamOutputPin::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request)
{
    // Count and size replace what downstream asked for; only its alignment is kept. Samples do not
    // follow pack borders: a 2048-byte pack spans at least three 1000-byte samples.
    request->cBuffers = 500;
    request->cbBuffer = 1000;
    if (request->cbAlign == 0)
        request->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual = {};
    const HRESULT hr = alloc->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    if (actual.cBuffers < 500 || actual.cbBuffer < 1000)
        return E_INVALIDARG;
    return S_OK;
}
