// One sample's payload with its times and flags. Room before and after the
// payload lets the writer cut a header from the front or append the next
// sample's bytes without copying while they fit.
#pragma once

#include <cstddef>
#include <cstdint>

class SampleBuffer {
public:
    // Flag of a key frame.
    static constexpr uint32_t kKeyFrame = 2;

    // A buffer for length payload bytes (uninitialised); null when memory runs out.
    static SampleBuffer* Create(size_t length);
    ~SampleBuffer();
    SampleBuffer(const SampleBuffer&) = delete;
    SampleBuffer& operator=(const SampleBuffer&) = delete;

    uint8_t* Data() { return m_storage + m_offset; }
    const uint8_t* Data() const { return m_storage + m_offset; }
    size_t Length() const { return m_length; }

    // Drops n bytes from the front (at most the whole payload).
    void CutFront(size_t n);
    // Keeps the first n bytes.
    void Truncate(size_t n);
    // Appends bytes, moving the payload into a larger block when the room
    // behind it runs out; false (and nothing changed) when memory runs out.
    bool Append(const uint8_t* bytes, size_t n);

    int64_t dts = 0;  // microseconds
    int64_t pts = 0;
    int64_t duration = 0;  // microseconds
    uint32_t flags = 0;

private:
    SampleBuffer() = default;
    uint8_t* m_storage = nullptr;
    size_t m_capacity = 0;
    size_t m_offset = 0;
    size_t m_length = 0;
};
