// Files of the writer in memory: every write is kept with its position, so
// that a file can be rebuilt (Flat) or, past 4 GiB, its header and its
// index looked at without the payload in between (payload writes larger
// than keepUpTo are only counted). failAt makes the n-th write (1-based)
// fail, as a full disk would.
#pragma once

#include <Mp4OutputFile.h>

#include <cstdint>
#include <vector>

class MemoryOutputFile : public Mp4OutputFile {
public:
    struct Piece {
        uint64_t position;
        std::vector<uint8_t> bytes;
    };

    explicit MemoryOutputFile(size_t keepUpTo = SIZE_MAX, int failAt = 0) : m_keep(keepUpTo), m_failAt(failAt) {}

    HRESULT Create(const char*) override
    {
        m_open = true;
        return S_OK;
    }
    HRESULT Write(const void* data, uint32_t length) override;
    HRESULT Seek(uint64_t position) override
    {
        m_position = position;
        return S_OK;
    }
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }

    // The file as one buffer (all writes kept).
    std::vector<uint8_t> Flat() const;
    const std::vector<Piece>& Pieces() const { return m_pieces; }
    int Writes() const { return m_writes; }

private:
    size_t m_keep;
    int m_failAt;
    int m_writes = 0;
    bool m_open = false;
    uint64_t m_position = 0;
    std::vector<Piece> m_pieces;
};
