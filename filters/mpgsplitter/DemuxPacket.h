// One unit of demultiplexed data: bytes, the track they belong to, flags,
// times and an optional new media type. Packets travel by ownership from
// the parsing thread to an output pin's delivery thread; whoever holds one
// deletes it.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <climits>
#include <cstddef>

// The time of a packet that carries none.
constexpr REFERENCE_TIME kDemuxNoTime = LLONG_MIN;

// Times that one thread writes while another reads them: whole 64-bit
// loads and stores on a 32-bit processor.
inline REFERENCE_TIME LoadSharedTime(volatile REFERENCE_TIME& t)
{
    return InterlockedCompareExchange64(&t, 0, 0);
}
inline void StoreSharedTime(volatile REFERENCE_TIME& t, REFERENCE_TIME value)
{
    InterlockedExchange64(&t, value);
}

class DemuxPacket {
public:
    DemuxPacket();
    // Frees the media type (DeleteMediaType), then the bytes.
    virtual ~DemuxPacket();
    DemuxPacket(const DemuxPacket&) = delete;
    DemuxPacket& operator=(const DemuxPacket&) = delete;

    virtual size_t GetDataSize() const { return m_size; }

    BYTE* GetData() { return m_data; }
    const BYTE* GetData() const { return m_data; }
    // Grows (new bytes undefined) or shrinks the data; false, and no
    // change, when the memory cannot be had. Growth past the capacity
    // reserves at least `reserve` bytes beyond the new size (the storage
    // comes from DemuxBufferPool).
    bool SetDataSize(size_t size, size_t reserve = 0);
    // Appends bytes, reserving max(1024, count, the old size) beyond the new
    // end when the storage must grow; false when it cannot.
    bool AppendData(const BYTE* bytes, size_t count);
    // Drops the first count bytes.
    void RemoveFront(size_t count);

    bool HasTime() const { return start != kDemuxNoTime; }
    // Takes ownership of mt (may be null), freeing the one held before.
    void SetMediaType(AM_MEDIA_TYPE* mt);
    // Hands the media type over to the caller.
    AM_MEDIA_TYPE* DetachMediaType();

    // Packets alive in this module, for leak checks.
    static long LiveCount();

    DWORD trackNumber = 0;
    BOOL discontinuity = FALSE;
    BOOL syncPoint = FALSE;
    BOOL appendable = FALSE;  // may be merged into the packet queued before it
    REFERENCE_TIME start = kDemuxNoTime;
    REFERENCE_TIME stop = kDemuxNoTime;
    AM_MEDIA_TYPE* mediaType = nullptr;  // owned; takes effect with this packet

private:
    BYTE* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};
