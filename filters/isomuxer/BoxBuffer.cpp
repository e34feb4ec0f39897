/*
 * Builds boxes by appending, each wide integer being split into narrower writes down to U8, which
 * keeps the low byte. The size field stays zero until Fix, so call it after the last append and
 * before copying the box into a parent.
 */
#include "BoxBuffer.h"

BoxBuffer BoxBuffer::Box(const char* type)
{
    BoxBuffer b;
    b.U32(0);
    b.FourCC(type);
    return b;
}

BoxBuffer BoxBuffer::FullBox(const char* type, uint8_t version, uint32_t flags)
{
    BoxBuffer b = Box(type);
    b.U8(version);
    b.U24(flags);
    return b;
}

void BoxBuffer::U16(uint32_t v)
{
    U8(v >> 8);
    U8(v);
}

void BoxBuffer::U24(uint32_t v)
{
    U8(v >> 16);
    U16(v);
}

void BoxBuffer::U32(uint32_t v)
{
    U16(v >> 16);
    U16(v);
}

void BoxBuffer::U64(uint64_t v)
{
    U32(uint32_t(v >> 32));
    U32(uint32_t(v));
}

void BoxBuffer::Bytes(const void* p, size_t n)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    m_bytes.insert(m_bytes.end(), b, b + n);
}

void BoxBuffer::Put32(size_t offset, uint32_t v)
{
    // Overwrites existing bytes only; the buffer never grows here.
    if (offset + 4 > m_bytes.size())
        return;
    m_bytes[offset] = uint8_t(v >> 24);
    m_bytes[offset + 1] = uint8_t(v >> 16);
    m_bytes[offset + 2] = uint8_t(v >> 8);
    m_bytes[offset + 3] = uint8_t(v);
}

BoxBuffer& BoxBuffer::Fix()
{
    Put32(0, uint32_t(m_bytes.size()));
    return *this;
}
