// The multiplexer filter's pins: two input pins that queue their samples
// for the engine's reader threads (IDataSource), and the output pin that
// packs what the engine writes into samples (IEventSink).
#pragma once

#include "MuxInterfaces.h"

#include <DShowBase.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

class CMpegMuxFilter;

// Queue markers beside samples.
enum QueueMarker { QUEUE_SAMPLE = 0, QUEUE_END_OF_STREAM = 1, QUEUE_END_VOLUME = 2, QUEUE_START_VOLUME = 3 };

// Stream types a pin reports.
enum PinStreamType { kPinVideo = 1, kPinMpegAudio = 2, kPinAc3 = 4, kPinRejected = 8 };

class CSourceInputPin : public CBaseInputPin, public IDataSource {
public:
    static constexpr size_t kQueueEntries = 3;
    // Beyond its first entries a pin queues up to this many bytes. One
    // upstream thread may feed both inputs (a splitter delivering an
    // interleaved file) while the engine waits for the stream that lags
    // behind an encoder's delay: a pin that then blocks at two samples holds
    // up the very data the engine waits for.
    static constexpr size_t kQueueBytes = 16u << 20;

    CSourceInputPin(const char* name, CMpegMuxFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR pinName, int index);
    ~CSourceInputPin() override;

    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override;
    STDMETHODIMP ReceiveCanBlock() override { return S_OK; }
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    HRESULT CheckStreaming() override;

    // IDataSource (the engine's reader thread).
    int GetData(const BYTE** data, long* length, int64_t* time) override;

    // Queues a marker (waits for a free entry).
    void QueueMarker(int marker);
    // Empties the queue and readies the pin for a pass.
    void Reset();
    // Empties the queue; the stopping state stays.
    void Drop() { ReleaseQueue(); }
    // Releases a reader waiting for samples that will not come.
    void SetStopping(bool stopping);
    void SetRunning();

    int Index() const { return index_; }
    int StreamType() const { return streamType_; }

protected:
    CMpegMuxFilter* filter_;
    int index_;
    int streamType_ = 0;

private:
    // A queued sample is a copy of its bytes: the upstream buffer goes back
    // at once, so the depth of the queue never depends on how many buffers
    // the upstream allocator has.
    struct Entry {
        int marker;
        std::vector<BYTE> data;
        REFERENCE_TIME start;
        bool timed;
    };
    bool HasRoom() const { return queue_.size() < kQueueEntries - 1 || queuedBytes_ < kQueueBytes; }
    void ReleaseQueue();

    std::mutex queueLock_;
    std::condition_variable changed_;
    std::deque<Entry> queue_;
    size_t queuedBytes_ = 0;
    std::vector<BYTE> handedOut_;  // what the engine reads until its next call
    bool stopping_ = false;
    bool flushing_ = false;  // between BeginFlush and EndFlush
    bool endOfStream_ = false;
};

class CVideoInputPin : public CSourceInputPin {
public:
    CVideoInputPin(CMpegMuxFilter* filter, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
};

class CAudioInputPin : public CSourceInputPin {
public:
    CAudioInputPin(CMpegMuxFilter* filter, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
};

class CSinkOutputPin : public CBaseOutputPin, public IEventSink {
public:
    CSinkOutputPin(const char* name, CMpegMuxFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR pinName);
    ~CSinkOutputPin() override;

    // IEventSink (the engine, on the filter's worker thread).
    void Notify(int type, const void* data, long length) override;

    // Delivers the partial sample and marks the pin ended.
    void Flush();
    // End of stream downstream, once per run.
    HRESULT DeliverEndOfStreamOnce(int causedBy);
    void Reset();
    void ClearEndOfStream() { eosSent_ = false; }
    void ToggleMuted() { muted_ = !muted_; }
    bool Finished() const { return finished_; }
    bool EndOfStreamSent() const { return eosSent_; }

protected:
    CMpegMuxFilter* filter_;

private:
    void DropSample();
    bool DeliverFull();

    CCritSec sampleLock_;
    IMediaSample* sample_ = nullptr;
    BYTE* buffer_ = nullptr;
    long size_ = 0;
    long pos_ = 0;
    bool eosSent_ = false;
    bool muted_ = false;
    bool finished_ = false;
};

class CStreamOutputPin : public CSinkOutputPin {
public:
    CStreamOutputPin(CMpegMuxFilter* filter, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request) override;
};
