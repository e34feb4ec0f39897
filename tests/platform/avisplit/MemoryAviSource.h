// An AVI file's bytes in memory as the reader's byte source.
#pragma once

#include "AviFile.h"

#include <cstring>
#include <vector>

// Answers reads from a byte block it points at but does not own, so the block must outlive it. A
// read is done whole or refused.
class MemoryAviSource : public AviByteSource {
public:
    MemoryAviSource(const BYTE* data, size_t size) : m_data(data), m_size(size) {}
    explicit MemoryAviSource(const std::vector<BYTE>& bytes) : MemoryAviSource(bytes.data(), bytes.size()) {}
    LONGLONG Length() override { return static_cast<LONGLONG>(m_size); }
    bool Read(LONGLONG offset, void* buffer, LONG length) override
    {
        // Negative values are refused before the unsigned sum. In 8 bytes, offset 6 with length 2
        // passes and length 3 fails.
        if (offset < 0 || length < 0 || static_cast<ULONGLONG>(offset) + length > m_size)
            return false;
        std::memcpy(buffer, m_data + offset, static_cast<size_t>(length));
        return true;
    }

private:
    const BYTE* m_data;
    size_t m_size;
};
