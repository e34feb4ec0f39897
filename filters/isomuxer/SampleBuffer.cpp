/*
 * Keeps a payload as a window, m_offset and m_length, inside one malloc block, so cutting either
 * end only moves numbers. m_offset + m_length never exceeds m_capacity.
 */
#include "SampleBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Room in front of the payload and behind it.
constexpr size_t kFrontRoom = 48;
constexpr size_t kBackRoom = 112;

}  // namespace

SampleBuffer* SampleBuffer::Create(size_t length)
{
    // Keeps the sum below from wrapping round to a tiny block.
    if (length > SIZE_MAX - kFrontRoom - kBackRoom)
        return nullptr;
    SampleBuffer* b = new (std::nothrow) SampleBuffer;
    if (!b)
        return nullptr;
    b->m_capacity = length + kFrontRoom + kBackRoom;
    b->m_storage = static_cast<uint8_t*>(std::malloc(b->m_capacity));
    if (!b->m_storage) {
        delete b;
        return nullptr;
    }
    b->m_offset = kFrontRoom;
    b->m_length = length;
    return b;
}

SampleBuffer::~SampleBuffer()
{
    std::free(m_storage);
}

void SampleBuffer::CutFront(size_t n)
{
    if (n > m_length)
        n = m_length;
    m_offset += n;
    m_length -= n;
}

void SampleBuffer::Truncate(size_t n)
{
    if (n < m_length)
        m_length = n;
}

bool SampleBuffer::Append(const uint8_t* bytes, size_t n)
{
    if (n == 0)
        return true;
    // Only the room behind counts; bytes freed by CutFront are regained when the payload moves.
    if (m_capacity - m_offset - m_length < n) {
        if (n > SIZE_MAX / 2 - m_length - kFrontRoom - kBackRoom)
            return false;
        // Half as much again spares repeated moves: 1000 bytes plus 200 gives 1200 + 600 + 160 =
        // 1960.
        const size_t capacity = (m_length + n) + (m_length + n) / 2 + kFrontRoom + kBackRoom;
        uint8_t* grown = static_cast<uint8_t*>(std::malloc(capacity));
        if (!grown)
            return false;
        std::memcpy(grown + kFrontRoom, Data(), m_length);
        // The old block goes before the new bytes are copied, so bytes must not point into this
        // buffer.
        std::free(m_storage);
        m_storage = grown;
        m_capacity = capacity;
        m_offset = kFrontRoom;
    }
    std::memcpy(Data() + m_length, bytes, n);
    m_length += n;
    return true;
}
