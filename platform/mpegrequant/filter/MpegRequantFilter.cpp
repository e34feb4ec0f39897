/*
 * Passes an MPEG video elementary stream through the requantising engine and re-times what comes
 * out. Receive logs the byte range and flags of an input sample, then feeds its bytes to the
 * engine, whose callback gathers output and the input offset of each piece. DeliverOutput matches
 * those offsets to the logged ranges, and DeliverBytes copies the bytes into downstream buffers.
 * The engine, the stream offset and the queues share one numbering of input bytes, so they must be
 * reset together, as Restart does.
 */
#include "MpegRequantFilter.h"

#include <new>

#include <dvdmedia.h>
#include <uuids.h>

#include <dshow_subtypes.h>

namespace {

// Elementary streams only: MPEG-1 packets (MPEG1Packet) carry their packet
// headers in the samples, which the engine would take for damage.
bool IsMpegVideo(const CMediaType* mt)
{
    const GUID& s = *mt->Subtype();
    if (*mt->Type() == MEDIATYPE_Video)
        return s == MEDIASUBTYPE_MPEG2_VIDEO || s == MEDIASUBTYPE_MPEG1Payload;
    return *mt->Type() == MEDIATYPE_Stream && s == MEDIASUBTYPE_MPEG1Video;
}

const long kOutputBuffers = 4;
const long kOutputBufferSize = 512 * 1024;

}  // namespace

CUnknown* WINAPI MpegRequantFilter::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    MpegRequantFilter* filter = new (std::nothrow) MpegRequantFilter(outer);
    if (!filter && phr)
        *phr = E_OUTOFMEMORY;
    return filter;
}

MpegRequantFilter::MpegRequantFilter(LPUNKNOWN outer)
    : CTransformFilter("MpegRequantFilter", outer, CLSID_MpegRequant),
      engine_([this](const uint8_t* data, size_t size, uint64_t inputOffset) {
          // Positions are stored as offsets, not pointers, because the insert may reallocate
          // output_. The chunk is recorded first, while output_.size() is still its beginning.
          chunks_.push_back(Chunk{output_.size(), output_.size() + size, inputOffset});
          output_.insert(output_.end(), data, data + size);
      })
{}

STDMETHODIMP MpegRequantFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IRequantQuality)
        return GetInterface(static_cast<IRequantQuality*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP MpegRequantFilter::SetQuality(int percent)
{
    if (percent <= 0)
        return E_INVALIDARG;
    // Values above 100 are accepted too. The atomic lets this run while Receive is streaming; the
    // next sample picks the value up.
    quality_ = percent;
    return S_OK;
}

STDMETHODIMP MpegRequantFilter::GetQuality(int* percent)
{
    if (!percent)
        return E_POINTER;
    *percent = quality_;
    return S_OK;
}

HRESULT MpegRequantFilter::CheckInputType(const CMediaType* mtIn)
{
    return IsMpegVideo(mtIn) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT MpegRequantFilter::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    return *mtIn == *mtOut ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT MpegRequantFilter::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    if (!m_pInput->IsConnected())
        return E_UNEXPECTED;
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    *pMediaType = m_pInput->CurrentMediaType();
    return S_OK;
}

HRESULT MpegRequantFilter::DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop)
{
    // These are minimums: a larger request from downstream is kept.
    if (pprop->cBuffers < kOutputBuffers)
        pprop->cBuffers = kOutputBuffers;
    if (pprop->cbBuffer < kOutputBufferSize)
        pprop->cbBuffer = kOutputBufferSize;
    if (pprop->cbAlign < 1)
        pprop->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAllocator->SetProperties(pprop, &actual);
    if (FAILED(hr))
        return hr;
    // A grant below the size asked for is still usable, since DeliverBytes splits by the actual
    // size of each buffer.
    return actual.cbBuffer < 4096 || actual.cBuffers < 1 ? E_FAIL : S_OK;
}

void MpegRequantFilter::Restart()
{
    engine_.Reset();
    streamOffset_ = 0;
    inputs_.clear();
    output_.clear();
    chunks_.clear();
    discontinuity_ = true;
}

HRESULT MpegRequantFilter::StartStreaming()
{
    Restart();
    return S_OK;
}

HRESULT MpegRequantFilter::StopStreaming()
{
    Restart();
    return S_OK;
}

HRESULT MpegRequantFilter::Receive(IMediaSample* pSample)
{
    AM_SAMPLE2_PROPERTIES* const props = m_pInput->SampleProps();
    if (props->dwStreamId != AM_STREAM_MEDIA)
        return m_pOutput->Deliver(pSample);
    BYTE* data = nullptr;
    HRESULT hr = pSample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    const long length = pSample->GetActualDataLength();
    if (length <= 0)
        return S_OK;
    InputSample in = {};
    // Ranges are half-open: samples of 1000 and 500 bytes become [0, 1000) and [1000, 1500).
    in.begin = streamOffset_;
    in.end = streamOffset_ + (uint64_t)length;
    in.hasTime = (props->dwSampleFlags & AM_SAMPLE_TIMEVALID) != 0;
    in.hasStop = (props->dwSampleFlags & AM_SAMPLE_STOPVALID) != 0;
    in.start = props->tStart;
    in.stop = props->tStop;
    in.sync = (props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT) != 0;
    in.discontinuity = (props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) != 0;
    in.preroll = (props->dwSampleFlags & AM_SAMPLE_PREROLL) != 0;
    inputs_.push_back(in);
    streamOffset_ = in.end;
    engine_.SetQuality(quality_);
    engine_.Write(data, (size_t)length);
    return DeliverOutput();
}

// Delivers what the engine put out, one output sample (or more, for more
// than a buffer) per input sample its units began in.
HRESULT MpegRequantFilter::DeliverOutput()
{
    HRESULT hr = S_OK;
    size_t k = 0;
    while (k < chunks_.size() && hr == S_OK) {
        const uint64_t offset = chunks_[k].inputOffset;
        // A chunk at offset 1000 drops the range [0, 1000) and takes its times from [1000, 1500).
        // The last range is kept, as later output may still begin in it.
        while (inputs_.size() > 1 && inputs_.front().end <= offset)
            inputs_.pop_front();
        InputSample* from = inputs_.empty() ? nullptr : &inputs_.front();
        const uint64_t limit = from ? from->end : ~0ull;
        size_t last = k;
        while (last + 1 < chunks_.size() && chunks_[last + 1].inputOffset < limit)
            ++last;
        // Chunks lie back to back in output_, so one span covers k to last. With a limit of 1000,
        // chunks from offsets 0 and 400 go out together and one from 1000 waits for the next
        // round.
        hr = DeliverBytes(output_.data() + chunks_[k].begin, chunks_[last].end - chunks_[k].begin, from);
        k = last + 1;
    }
    // Cleared after a failure or S_FALSE as well, so undelivered bytes are not sent again later.
    output_.clear();
    chunks_.clear();
    return hr;
}

HRESULT MpegRequantFilter::DeliverBytes(const uint8_t* data, size_t size, InputSample* from)
{
    while (size > 0) {
        IMediaSample* out = nullptr;
        HRESULT hr = m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
        if (FAILED(hr))
            return hr;
        BYTE* dest = nullptr;
        out->GetPointer(&dest);
        // With 524288-byte buffers, 1200000 bytes go out as 524288, 524288 and 151424.
        const size_t n = size < (size_t)out->GetSize() ? size : (size_t)out->GetSize();
        memcpy(dest, data, n);
        out->SetActualDataLength((long)n);
        // Only the first piece from an input sample gets its times, sync point and discontinuity;
        // preroll applies to every piece.
        const bool first = from && !from->used;
        if (first && from->hasTime) {
            REFERENCE_TIME start = from->start, stop = from->stop;
            out->SetTime(&start, from->hasStop ? &stop : nullptr);
        } else {
            // Allocator buffers are reused, so times left from an earlier use must be cleared.
            out->SetTime(nullptr, nullptr);
        }
        out->SetSyncPoint(first && from->sync);
        out->SetDiscontinuity(discontinuity_ || (first && from->discontinuity));
        out->SetPreroll(from && from->preroll);
        out->SetMediaTime(nullptr, nullptr);
        if (from)
            from->used = true;
        discontinuity_ = false;
        hr = m_pOutput->Deliver(out);
        out->Release();
        if (hr != S_OK)
            return hr;
        data += n;
        size -= n;
    }
    return S_OK;
}

HRESULT MpegRequantFilter::EndOfStream()
{
    // Finish comes first so that the picture still held back is delivered ahead of the
    // end-of-stream notice.
    engine_.Finish();
    DeliverOutput();
    return CTransformFilter::EndOfStream();
}

HRESULT MpegRequantFilter::BeginFlush()
{
    // The receive lock is not taken here: a Receive blocked downstream may hold it until this
    // flush releases it.
    return CTransformFilter::BeginFlush();
}

// Whatever was held back belongs to the stream before the seek.
HRESULT MpegRequantFilter::EndFlush()
{
    {
        // Keeps Restart from clearing the queues under a running Receive; the scope frees the lock
        // before the flush end is passed on.
        CAutoLock lock(&m_csReceive);
        Restart();
    }
    return CTransformFilter::EndFlush();
}
