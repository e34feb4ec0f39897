// nBuffer: an owned, zero-filled byte buffer. The thumbnail code and the
// media graph toolkit's frame grabbers copy pictures into one.
//
//   nBuffer buffer;
//   if (buffer.Alloc(bytes)) memcpy(buffer.data, source, buffer.size);
#pragma once

#include <windows.h>

class nBuffer {
public:
    nBuffer() = default;
    // size bytes, all zero (a size of 0 still gives a valid, empty block).
    explicit nBuffer(DWORD size);
    virtual ~nBuffer();
    nBuffer(const nBuffer&) = delete;
    nBuffer& operator=(const nBuffer&) = delete;

    // Frees the old bytes when owned and allocates size zeroed bytes, which
    // the buffer owns. False (and an empty buffer) when the memory cannot be
    // had.
    bool Alloc(DWORD size);
    // Frees the bytes when owned; the buffer is empty afterwards.
    void Free();

    BYTE* GetData() const { return data; }
    operator BYTE*() const { return data; }

    DWORD size = 0;
    BYTE* data = nullptr;
    bool owns = false;
};
