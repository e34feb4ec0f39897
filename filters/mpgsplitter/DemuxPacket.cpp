/*
 * Keeps a packet's bytes in a block taken from DemuxBufferPool whose capacity may exceed the data
 * size, so shrinking, or appending within the capacity, allocates nothing. AppendData grows
 * through SetDataSize, and the destructor returns both block and media type. Nothing here locks
 * except the interlocked live counter, so one thread at a time may touch a packet.
 */
#include "DemuxPacket.h"

#include "DemuxBufferPool.h"

#include <MediaType.h>

#include <cstring>

namespace {
volatile LONG g_livePackets = 0;
}

DemuxPacket::DemuxPacket()
{
    InterlockedIncrement(&g_livePackets);
}

DemuxPacket::~DemuxPacket()
{
    if (mediaType)
        DeleteMediaType(mediaType);
    DemuxBufferPool::Give(m_data, m_capacity);
    InterlockedDecrement(&g_livePackets);
}

long DemuxPacket::LiveCount()
{
    return g_livePackets;
}

bool DemuxPacket::SetDataSize(size_t size, size_t reserve)
{
    if (size > m_capacity) {
        if (reserve > SIZE_MAX - size)
            return false;
        size_t capacity = 0;
        BYTE* grown = DemuxBufferPool::Take(size + reserve, capacity);
        if (!grown)
            return false;
        if (m_size > 0)
            std::memcpy(grown, m_data, m_size);
        // The old block goes back only after its bytes are copied; a failed Take has already
        // returned, leaving the packet as it was.
        DemuxBufferPool::Give(m_data, m_capacity);
        m_data = grown;
        m_capacity = capacity;
    }
    m_size = size;
    return true;
}

// The bytes must not lie in this packet's own storage, because growing gives that block back
// before they are copied.
bool DemuxPacket::AppendData(const BYTE* bytes, size_t count)
{
    if (count == 0)
        return true;
    if (count > SIZE_MAX - m_size)
        return false;
    const size_t old = m_size;
    // The storage at least doubles when it grows: a video frame gathered
    // from its packs is then moved a few times, not once per pack.
    size_t reserve = count > 1024 ? count : 1024;
    // With 3000 bytes held and 500 to append, reserve rises from 1024 to 3000, so a growing packet
    // asks for 6500 bytes.
    if (reserve < old)
        reserve = old;
    if (!SetDataSize(old + count, reserve))
        return false;
    std::memcpy(m_data + old, bytes, count);
    return true;
}

void DemuxPacket::RemoveFront(size_t count)
{
    if (count >= m_size) {
        m_size = 0;
        return;
    }
    std::memmove(m_data, m_data + count, m_size - count);
    m_size -= count;
}

void DemuxPacket::SetMediaType(AM_MEDIA_TYPE* mt)
{
    if (mediaType && mediaType != mt)
        DeleteMediaType(mediaType);
    mediaType = mt;
}

AM_MEDIA_TYPE* DemuxPacket::DetachMediaType()
{
    AM_MEDIA_TYPE* mt = mediaType;
    mediaType = nullptr;
    return mt;
}
