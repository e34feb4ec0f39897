/*
 * Passes packets between threads under one lock, with a byte total kept beside the list. Add
 * merges a packet into the tail or links it as a slot of its own, and the caller loses it either
 * way. Remove tells an empty queue by its return value and the end of the stream by a null slot.
 */
#include "DemuxPacketQueue.h"

bool DemuxPacketQueue::Add(DemuxPacket* packet)
{
    CAutoLock lock(&m_lock);
    if (packet) {
        const size_t n = packet->GetDataSize();
        // AppendToTail takes m_lock again, which a critical section allows its owning thread. Once
        // the bytes are copied, the merged packet is no longer needed.
        if (packet->appendable && !packet->discontinuity && !packet->mediaType && !packet->HasTime() &&
            AppendToTail(packet->GetData(), n)) {
            delete packet;
            return true;
        }
        if (!m_slots.AddTail(packet)) {
            delete packet;
            return false;
        }
        m_size += static_cast<int>(n);
        return true;
    }
    return m_slots.AddTail(nullptr) != nullptr;
}

bool DemuxPacketQueue::AppendToTail(const BYTE* bytes, size_t count)
{
    CAutoLock lock(&m_lock);
    if (m_slots.IsEmpty())
        return false;
    DemuxPacket* last = m_slots.GetTail();
    // Bytes never join an end-of-stream slot or a packet without a time. The lock keeps Remove
    // from taking the tail while it grows.
    if (!last || !last->HasTime() || !last->AppendData(bytes, count))
        return false;
    m_size += static_cast<int>(count);
    return true;
}

bool DemuxPacketQueue::Remove(DemuxPacket*& slot)
{
    CAutoLock lock(&m_lock);
    slot = nullptr;
    if (m_slots.IsEmpty())
        return false;
    slot = m_slots.RemoveHead();
    // A merged packet may have grown since it was counted; the queue
    // counted every byte it took in, so it gives back what it holds.
    if (slot)
        m_size -= static_cast<int>(slot->GetDataSize());
    return true;
}

void DemuxPacketQueue::RemoveAll()
{
    CAutoLock lock(&m_lock);
    while (!m_slots.IsEmpty())
        delete m_slots.RemoveHead();
    m_size = 0;
}

size_t DemuxPacketQueue::GetCount()
{
    CAutoLock lock(&m_lock);
    return m_slots.GetCount();
}

int DemuxPacketQueue::GetSize()
{
    CAutoLock lock(&m_lock);
    return m_size;
}

void DemuxPacketQueue::GetStatus(int& count, int& size)
{
    CAutoLock lock(&m_lock);
    count = static_cast<int>(m_slots.GetCount());
    size = m_size;
}
