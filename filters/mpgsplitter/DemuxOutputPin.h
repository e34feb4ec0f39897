// An output pin of the splitter: keeps the packets the parsing thread hands
// it in its queue and delivers them downstream as media samples on its own
// thread, with times divided by the playback rate. It measures its stream's
// bit rate, forwards seeking to the filter and carries a property bag.
#pragma once

#include "DemuxInterfaces.h"
#include "DemuxPacketQueue.h"
#include "DemuxWorkerThread.h"
#include "SplitterBags.h"

#include <DShowBase.h>

class DemuxFilterBase;

class DemuxOutputPin : public CBaseOutputPin, public CSeekingForwarder, public ISplitterBitRateInfo {
public:
    // The pin offers and accepts types[0 .. count-1], in preference order.
    // bufferCount: samples the allocator is asked for (at least 1).
    DemuxOutputPin(const CMediaType* types, size_t count, LPCWSTR name, DemuxFilterBase* filter, CCritSec* lock,
                   HRESULT* phr, int bufferCount);
    ~DemuxOutputPin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProps) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // Parsing thread: queues a packet (null: end of stream), taking
    // ownership on every path. Waits while the filter's queues are full.
    // S_FALSE without a delivery thread; the delivery result when delivery
    // has failed or a flush began.
    HRESULT EnqueuePacket(DemuxPacket* packet);
    HRESULT EnqueueEndOfStream() { return EnqueuePacket(nullptr); }
    // Parsing thread: after the same wait, appends the bytes of a
    // continuation to the packet queued last (DemuxPacketQueue::AppendToTail),
    // sparing the continuation a packet of its own. S_OK when they were
    // taken, S_FALSE when not (the caller queues a packet), the delivery
    // result when delivery has failed or a flush began.
    HRESULT AppendContinuation(const BYTE* bytes, size_t count);

    // Delivery thread: one packet into one sample, taking ownership.
    virtual HRESULT DeliverPacket(DemuxPacket* packet);
    // Subtitle and sub-picture pins do not hold the parser back.
    virtual bool IsSubtitlePin();

    HRESULT DeliverBeginFlush() override;
    HRESULT DeliverEndFlush() override;
    HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    bool HasDeliveryThread() const { return m_thread.ThreadExists(); }
    void GetQueueStatus(int& packets, int& bytes) { m_queue.GetStatus(packets, bytes); }
    // Sets the delivery thread's priority when it runs.
    void SetDeliveryPriority(int priority);
    SplitterPropertyBag& PropertyBag() { return m_propertyBag; }

    // Output pins alive in this module, for leak checks.
    static long LiveCount();

    // IMediaSeeking: the filter's, with this pin as the requester of seeks.
    STDMETHODIMP SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) override;

    // ISplitterBitRateInfo
    STDMETHODIMP_(DWORD) GetRecentBitRate() override { return static_cast<DWORD>(m_recentBitRate); }
    STDMETHODIMP_(DWORD) GetMeanBitRate() override { return static_cast<DWORD>(m_meanBitRate); }

protected:
    DemuxFilterBase* DemuxFilter() const { return m_demuxFilter; }
    HRESULT SeekingTarget(IMediaSeeking** ppTarget) override;

private:
    // Parsing thread: waits while the filter's queues are full; the
    // delivery result.
    HRESULT WaitForQueueRoom();
    DWORD DeliveryLoop();
    // Ends a delivery thread that runs (waiting for it).
    void EndDeliveryThread();
    // Makes the allocator's buffers large enough for `needed` bytes and
    // gets a new sample from it.
    HRESULT GrowAllocator(long needed, IMediaSample** sample);
    void UpdateBitRate(const DemuxPacket& packet, size_t bytes);
    // Sends an empty text sample to an Internal Script Command Renderer
    // found downstream, which otherwise waits for its first sample.
    void NudgeScriptCommandRenderer();

    DemuxFilterBase* m_demuxFilter;
    SplitterPropertyBag m_propertyBag;
    DemuxWorkerThread<DemuxOutputPin, &DemuxOutputPin::DeliveryLoop> m_thread;
    // The media types; guarded by their own lock (not the filter lock), so
    // that the delivery thread never waits for a thread that waits for it.
    CCritSec m_typesLock;
    CAtlArray<CMediaType> m_mediaTypes;
    int m_bufferCount;
    DemuxPacketQueue m_queue;
    volatile LONG m_deliveryResult;
    volatile LONG m_flushing;
    volatile LONG m_flushed;
    CAMEvent m_endFlushEvent;
    // Every flush starts a new generation. A packet taken from the queue
    // keeps the generation it was taken in and goes downstream only while
    // that generation lasts: a packet taken just before a flush must not
    // arrive after it, ahead of the new segment. Taking (queue + number)
    // and handing a sample on are each atomic against the start of a flush.
    CCritSec m_takeLock;
    CCritSec m_handOnLock;
    volatile LONG m_flushGeneration = 0;
    LONG m_slotGeneration = 0;  // delivery thread only
    // Bit rate; delivery thread only, but for the mark reset of a new segment.
    LONGLONG m_totalBytes = 0;
    REFERENCE_TIME m_totalTime = 0;
    LONGLONG m_bytesSinceMark = 0;
    volatile REFERENCE_TIME m_markTime;
    volatile LONG m_recentBitRate = 0;
    volatile LONG m_meanBitRate = 0;
    REFERENCE_TIME m_segmentStart = 0;
};
