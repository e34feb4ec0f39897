// A growable byte buffer in which one box of the file is built, big-endian.
// A box begins with its size, which Fix writes once the body is complete.
#pragma once

#include <cstdint>
#include <vector>

class BoxBuffer {
public:
    BoxBuffer() { m_bytes.reserve(1024); }
    // A new box: a zero size and the type.
    static BoxBuffer Box(const char* type);
    // A new full box: size, type, version and 24-bit flags.
    static BoxBuffer FullBox(const char* type, uint8_t version, uint32_t flags);

    void U8(uint32_t v) { m_bytes.push_back(uint8_t(v)); }
    void U16(uint32_t v);
    void U24(uint32_t v);
    void U32(uint32_t v);
    void U64(uint64_t v);
    void FourCC(const char* s) { Bytes(s, 4); }
    void FourCC(uint32_t code) { U32(code); }
    void Bytes(const void* p, size_t n);
    // Appends a finished child box.
    void Append(const BoxBuffer& child) { Bytes(child.Data(), child.Size()); }
    void Put32(size_t offset, uint32_t v);
    // Writes the current length into the first 32 bits; returns *this.
    BoxBuffer& Fix();

    const uint8_t* Data() const { return m_bytes.data(); }
    size_t Size() const { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
};
