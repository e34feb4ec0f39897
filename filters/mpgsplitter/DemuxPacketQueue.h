// The first-in first-out queue between the parsing thread and one output
// pin's delivery thread. A null slot marks the end of the stream. Small
// timeless packets that may be appended are merged into the packet before
// them, so downstream sees fewer, larger samples.
#pragma once

#include "DemuxPacket.h"

#include <CritSec.h>
#include <atlcoll.h>

class DemuxPacketQueue {
public:
    DemuxPacketQueue() = default;
    ~DemuxPacketQueue() { RemoveAll(); }
    DemuxPacketQueue(const DemuxPacketQueue&) = delete;
    DemuxPacketQueue& operator=(const DemuxPacketQueue&) = delete;

    // Takes ownership of packet (null: the end-of-stream slot). False when
    // no memory was left for the slot; the packet is deleted then.
    bool Add(DemuxPacket* packet);
    // Appends the bytes of a continuation (appendable, without time, type
    // or discontinuity) to the last slot when that is a packet with a time,
    // as Add merges such a packet: true when they were taken.
    bool AppendToTail(const BYTE* bytes, size_t count);
    // Takes the first slot out: true and the slot (packet or null) when the
    // queue held one, false when it was empty.
    bool Remove(DemuxPacket*& slot);
    // Deletes every packet; the size becomes 0.
    void RemoveAll();

    size_t GetCount();
    int GetSize();
    // Count and size read together.
    void GetStatus(int& count, int& size);

private:
    CCritSec m_lock;
    CAtlList<DemuxPacket*> m_slots;
    int m_size = 0;  // bytes of the queued packets, counted when added
};
