// The streaming half of mpaEnc: Receive into the ring buffer, the encoder
// thread, the engine's two callbacks and the end of a run.
#include "MpaEncoder.h"

#include <string.h>

#include "DebugTrace.h"

namespace {

// StartStreaming puts the filter into the block; until then the pointer gives the callbacks
// nothing to work on.
mpaEnc* FilterOfBlock(MpaEngineBlock* block)
{
    return block ? static_cast<mpaEnc*>(block->filter) : nullptr;
}

}  // namespace

int mpaEnc::BufferedBytes()
{
    CAutoLock lock(&dataLock_);
    return ring_.Filled();
}

void mpaEnc::RequestStop()
{
    // The flag is set before the events, because a thread woken by one of them tests the flag next
    // and must find it set.
    stopping_ = true;
    SetEvent(stopEvent_);
    SetEvent(dataEvent_);
    SetEvent(spaceEvent_);
}

HRESULT mpaEnc::StartStreaming()
{
    CAutoLock lock(&m_csFilter);
    DbgLog((LOG_TRACE, 1, "StartStreaming"));
    // Zero means no resampling. With resampling on, 48000 forced and 44100 coming in, the result
    // is 48000; with 48000 coming in it is 0.
    const int resamplingRate =
        resampling_ && forcedRate_ != (int)inputFormat_.nSamplesPerSec ? forcedRate_ : 0;
    if (engine_->Block()) {
        engine_->Block()->filter = this;
        // A reloaded engine hands out a fresh block: the byte order decided
        // at connection must reach it too.
        engine_->Block()->bigEndian = bigEndian_;
    }
    engine_->Prepare(pcbReadSamples, pcbWrite, inputFormat_, resamplingRate);
    {
        // What the last run left behind has to go before the new thread starts to read.
        CAutoLock data(&dataLock_);
        ring_.Clear();
        times_.Clear();
        inputEnded_ = false;
    }
    // These are reset before the thread exists; a stop flag left from the last run would end its
    // first read. The two auto-reset events may still be signalled, which costs a waiting loop one
    // extra turn, as it tests its condition again.
    stopping_ = false;
    encoderDone_ = false;
    engineFailed_ = false;
    ResetEvent(stopEvent_);
    thread_ = CreateThread(nullptr, 0, EncodeThread, this, 0, &threadId_);
    if (thread_)
        DbgLog((LOG_TRACE, 1, "EncodeThread %x created", (unsigned)threadId_));
    else
        DbgLog((LOG_ERROR, 0, "Error starting encode thread"));
    return S_OK;
}

DWORD WINAPI mpaEnc::EncodeThread(void* p)
{
    mpaEnc* filter = static_cast<mpaEnc*>(p);
    DbgLog((LOG_TRACE, 1, "AudioEncoder running"));
    // This call lasts for the whole run; the engine calls pcbReadSamples and pcbWrite from inside
    // it.
    const int r = filter->engine_->Encode();
    DbgLog((LOG_TRACE, 1, "ExitThread(%d)", r));
    // An engine that could not encode (its settings, the input) must not
    // end in a stream that looks complete: no end of stream follows it.
    filter->engineFailed_ = r < 0;
    // Set before the event, so that a Receive waiting for ring space wakes, sees that the engine
    // has returned and gives up.
    filter->encoderDone_ = true;
    SetEvent(filter->spaceEvent_);
    if (r < 0)
        filter->NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
    return r != 0 ? 2 : 0;
}

HRESULT mpaEnc::exitEncoder(bool drain)
{
    // With the thread gone a repeated call does nothing, so a stop after a drained end of stream
    // does not deliver a second one.
    if (!thread_)
        return S_OK;
    DbgLog((LOG_TRACE, 1, "exitEncoder() - waiting for thread"));
    if (drain) {
        // The lock is held for the flag and the signal but given up before the wait below, because
        // the encoder thread needs it to read the rest and to deliver.
        CAutoLock data(&dataLock_);
        inputEnded_ = true;
        SetEvent(dataEvent_);
    } else {
        RequestStop();
    }
    while (WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT) {
        Sleep(10);
        WaitForSingleObject(thread_, 100);
    }
    DbgLog((LOG_TRACE, 1, "exitEncoder() encode thread finished"));
    CloseHandle(thread_);
    thread_ = nullptr;
    threadId_ = 0;
    skipStart_ = skippedInterval_ = skippedSamples_ = timingDifference_ = 0;
    // The thread has already reported the abort to the graph, and the stream must not appear to
    // end normally.
    if (engineFailed_)
        return S_OK;
    return m_pOutput ? m_pOutput->DeliverEndOfStream() : S_OK;
}

HRESULT mpaEnc::StopStreaming()
{
    CAutoLock lock(&m_csFilter);
    DbgLog((LOG_TRACE, 1, "StopStreaming"));
    exitEncoder(false);
    if (engine_) {
        // The engine starts fresh for the next run.
        engine_->Unload();
        engine_->Load();
    }
    return S_OK;
}

HRESULT mpaEnc::Receive(IMediaSample* sample)
{
    // Skipped samples never reach the ring or the time queues; their media time is just added up.
    if (skip_) {
        REFERENCE_TIME mediaStart = 0, mediaStop = 0;
        if (sample->GetMediaTime(&mediaStart, &mediaStop) == S_OK)
            skippedSamples_ += mediaStop - mediaStart;
        return S_OK;
    }
    const long n = sample->GetActualDataLength();
    BYTE* data = nullptr;
    if (n <= 0 || FAILED(sample->GetPointer(&data)) || !data)
        return S_OK;
    REFERENCE_TIME start = 0, stop = 0;
    if (SUCCEEDED(sample->GetTime(&start, &stop))) {
        {
            // The times are queued before the bytes enter the ring, so that they are there when
            // ReadSamples accounts for those bytes.
            CAutoLock lock(&dataLock_);
            times_.AddInput((int32_t)n, start, stop);
        }
        DbgLog((LOG_TRACE, 1, "SampleTimes : %d  %d  diff %d", (int)(start / 10000), (int)(stop / 10000),
                (int)((stop - start) * 44100 / 10000000)));
        REFERENCE_TIME mediaStart = 0, mediaStop = 0;
        if (sample->GetMediaTime(&mediaStart, &mediaStop) == S_OK) {
            timingDifference_ = stop - skippedInterval_ - (mediaStart - skippedSamples_) * 10000000 / 44100;
            DbgLog((LOG_TRACE, 1, "SampleMediaTimes: %I64d  %I64d  diff %I64d  tdiff %d", mediaStart, mediaStop,
                    mediaStop - mediaStart, (int)timingDifference_));
        }
    }
    received_ += n;
    DbgLog((LOG_TRACE, 2, "total received: %d ", (int)received_));

    // Without a running engine nobody frees ring space: drop at once.
    if (!thread_ || encoderDone_) {
        RequestStop();
        return S_OK;
    }
    // A sample larger than the whole ring goes in pieces.
    long done = 0;
    while (done < n) {
        // A piece larger than the ring would wait for ever, since Free() cannot exceed the
        // capacity. A sample of 1000000 bytes goes as 400000, 400000 and 200000.
        const int piece = (int)(n - done < kRingBufferBytes ? n - done : kRingBufferBytes);
        bool wake = false;
        for (;;) {
            // Tested on each turn, so a stop or a flush ends the wait; what is left of the sample
            // is dropped.
            if (stopping_ || (m_pInput && m_pInput->IsFlushing()))
                return S_OK;
            {
                CAutoLock lock(&dataLock_);
                if (ring_.Free() >= piece) {
                    ring_.Write(data + done, piece);
                    // The reader's flag is taken under the lock but the event is set after it, so
                    // that the woken reader does not run into a lock still held here.
                    wake = readerWaiting_;
                    readerWaiting_ = false;
                    break;
                }
                // ReadSamples uses both values to decide when waking this thread is worthwhile.
                writerWaiting_ = true;
                writerNeeds_ = piece;
            }
            if (encoderDone_) {
                RequestStop();
                return S_OK;
            }
            // The time limit lets the loop look again after 10 ms even without a signal, for
            // instance when the piece already fits but the reader has not reached its wake-up
            // mark.
            WaitForSingleObject(spaceEvent_, 10);
            DbgLog((LOG_TRACE, 1, "Receive : waiting for audioBuffer"));
        }
        if (wake)
            SetEvent(dataEvent_);
        done += piece;
    }
    return S_OK;
}

HRESULT mpaEnc::EndOfStream()
{
    DbgLog((LOG_TRACE, 1, "EndOfStream"));
    // The engine encodes what the ring still holds before its reads end,
    // and end of stream follows the last frame downstream.
    if (thread_)
        return exitEncoder(true);
    return m_pOutput ? m_pOutput->DeliverEndOfStream() : S_OK;
}

HRESULT mpaEnc::BeginFlush()
{
    {
        // Ring and time queues are emptied under one lock, since times without their bytes would
        // stamp later output wrongly.
        CAutoLock lock(&dataLock_);
        ring_.Clear();
        times_.Clear();
    }
    SetEvent(spaceEvent_);
    return CTransformFilter::BeginFlush();
}

int32_t __stdcall mpaEnc::pcbReadSamples(MpaEngineBlock* block, void* buffer, int32_t count)
{
    mpaEnc* filter = FilterOfBlock(block);
    if (!filter || !buffer || count < 0)
        return 0;
    return filter->ReadSamples(buffer, count);
}

int32_t mpaEnc::ReadSamples(void* buffer, int32_t count)
{
    // From here on n counts bytes: 1152 samples of 4 bytes ask for 4608.
    int32_t n = count * engine_->InputFormat().bytesPerSample;
    // Nothing asked, nothing given: the buffer may hold no byte at all.
    if (n <= 0)
        return 0;
    try {
        for (;;) {
            // Tested ahead of the ring and the initial fill, so a stop ends the input even when
            // data is waiting.
            if (stopping_) {
                DbgLog((LOG_TRACE, 1, "pcbReadSamples - encoding stopped / size %d", n));
                DbgLog((LOG_TRACE, 1, "pcbReadSamples - return"));
                return 0;
            }
            // The initial fill comes from a function and not from the ring, so there is nothing to
            // wait for.
            if (fillBytes_ > 0)
                break;
            {
                CAutoLock lock(&dataLock_);
                const int held = ring_.Filled();
                if (held >= n)
                    break;
                if (inputEnded_) {
                    if (held == 0) {
                        DbgLog((LOG_TRACE, 1, "pcbReadSamples - return"));
                        return 0;
                    }
                    // The last read may be short. With 5000 bytes held and 4608 asked each time,
                    // the engine gets 4608, then 392, then 0 as the end.
                    n = held;
                    DbgLog((LOG_TRACE, 1, "size %d / continue", n));
                    break;
                }
                // Set under the same lock as the test of the ring, so Receive cannot add data in
                // between without seeing that a reader waits.
                readerWaiting_ = true;
            }
            WaitForSingleObject(dataEvent_, 100);
        }
        DbgLog((LOG_TRACE, 2, "pcbReadSamples - reading %d", n));
        if (fillBytes_ > 0 && fill_) {
            const int k = fill_(buffer, n);
            // The remainder stops at zero: 96000 less 4608 leaves 91392. These bytes are not
            // reported to times_, which follows PCM that was received.
            fillBytes_ = fillBytes_ - k > 0 ? fillBytes_ - k : 0;
            return k;
        }
        bool wake = false;
        {
            CAutoLock lock(&dataLock_);
            // The lock was free between the wait and this point, and a flush may have emptied the
            // ring. Read itself checks nothing, so n is cut to what is there.
            if (n > ring_.Filled())
                n = ring_.Filled();
            if (times_.HasInput())
                times_.AccountRead(n);
            ring_.Read(static_cast<uint8_t*>(buffer), n);
            // The writer is woken once a quarter of the ring is free (or its
            // sample fits, when that is more), not after every frame: each
            // wake-up is a thread switch, dearer than the copies.
            const int wanted = writerNeeds_ > ring_.Capacity() / 4 ? writerNeeds_ : ring_.Capacity() / 4;
            // A quarter of the 400000 bytes is 100000: a writer with 19200 bytes is woken at
            // 100000 free, one with 150000 at 150000.
            wake = writerWaiting_ && ring_.Free() >= wanted;
            if (wake)
                writerWaiting_ = false;
        }
        if (wake)
            SetEvent(spaceEvent_);
        return n;
    } catch (...) {
        // Nothing was placed in the buffer: the input ends here.
        DbgLog((LOG_ERROR, 0, "*** Exception in readSamples!"));
        return 0;
    }
}

int32_t __stdcall mpaEnc::pcbWrite(void* engine, const void* data, int32_t size, int32_t count)
{
    // The engine passes its writer object here, which leads to the block and from there to the
    // filter.
    MpaEngineBlock* block = engine ? static_cast<MpaEngineWriter*>(engine)->block : nullptr;
    mpaEnc* filter = FilterOfBlock(block);
    if (!filter)
        return 1;
    return filter->Write(static_cast<const BYTE*>(data), size, count);
}

int32_t mpaEnc::Write(const BYTE* data, int32_t size, int32_t count)
{
    if (!m_pOutput || !m_pOutput->IsConnected()) {
        DbgLog((LOG_TRACE, 3, "write: output not connected"));
        return size * count;
    }
    DbgLog((LOG_TRACE, 2, "pcbWrite: %d, %d", size, count));
    CAutoLock lock(&dataLock_);
    // This keeps the division below from dividing by zero and makes sure that at least one element
    // fits into a buffer.
    if (size < 1 || size > kOutputBufferBytes)
        return count < 1 ? 0 : 1;
    // Elements are not split across buffers. With size 1000 a buffer takes 16 of them, so 40 go
    // out as 16, 16 and 8.
    const int32_t perSample = kOutputBufferBytes / size;
    if (count < 1)
        return 0;
    int32_t remaining = count;
    while (remaining > 0) {
        const int32_t elements = remaining < perSample ? remaining : perSample;
        IMediaSample* out = nullptr;
        if (FAILED(m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0)) || !out) {
            DbgLog((LOG_ERROR, 1, "no delivery buffer"));
            // Without buffers nothing more can be delivered, so the engine's next read is made to
            // end the input.
            RequestStop();
            return 1;
        }
        BYTE* dest = nullptr;
        if (FAILED(out->GetPointer(&dest))) {
            DbgLog((LOG_ERROR, 1, "no output sample"));
            out->Release();
            return 1;
        }
        const long bytes = (long)elements * size;
        if (dest)
            memcpy(dest, data, bytes);
        else
            DbgLog((LOG_ERROR, 1, "no output buffer"));
        out->SetActualDataLength(bytes);
        out->SetSyncPoint(FALSE);
        OutputTimeStamp stamp;
        // Each output sample takes at most one stamp. Without one it is sent with no time and is
        // not marked as a sync point.
        if (times_.TakeOutput(&stamp)) {
            REFERENCE_TIME start = stamp.start, stop = stamp.stop;
            out->SetTime(&start, &stop);
            out->SetSyncPoint(TRUE);
            DbgLog((LOG_TRACE, 1, "Audio TimeStart = %I64d (End = %I64d)", start, stop));
        }
        DbgLog((LOG_TRACE, 1, "write: sending %d", (int)bytes));
        m_pOutput->Deliver(out);
        // This gives up the reference from GetDeliveryBuffer; the buffer returns to the allocator
        // once nobody downstream holds it.
        out->Release();
        data += bytes;
        remaining -= elements;
    }
    return 0;
}
