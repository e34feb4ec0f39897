/*
 * Records each write at a running position and replays them in order into one buffer, so a later
 * write over an earlier offset wins.
 */
#include "MemoryOutputFile.h"

#include <cstring>

HRESULT MemoryOutputFile::Write(const void* data, uint32_t length)
{
    if (++m_writes == m_failAt)
        return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    if (length <= m_keep) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_pieces.push_back({m_position, std::vector<uint8_t>(p, p + length)});
    }
    // Advances even for a piece too large to keep, so later offsets stay true.
    m_position += length;
    return S_OK;
}

std::vector<uint8_t> MemoryOutputFile::Flat() const
{
    std::vector<uint8_t> out;
    for (const Piece& p : m_pieces) {
        if (out.size() < p.position + p.bytes.size())
            out.resize(size_t(p.position + p.bytes.size()));
        std::memcpy(out.data() + p.position, p.bytes.data(), p.bytes.size());
    }
    return out;
}
