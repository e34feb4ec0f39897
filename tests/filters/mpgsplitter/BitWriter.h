// Builds test bitstreams most significant bit first.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <vector>

// Every writer ends in Bit, so values of any width follow each other without gaps and Byte works
// at any bit position, not just on a byte boundary. Only Align moves to a boundary. Methods return
// the writer for chaining.
class BitWriter {
public:
    BitWriter& Bits(unsigned long long value, int count) {
        for (int i = count - 1; i >= 0; --i) Bit(static_cast<int>((value >> i) & 1));
        return *this;
    }
    BitWriter& Bit(int bit) {
        // A new zero byte starts at each multiple of eight bits, so only 1 bits need storing and
        // an unfinished last byte reads as zero-padded.
        if (m_bits % 8 == 0) m_bytes.push_back(0);
        if (bit) m_bytes.back() |= static_cast<BYTE>(0x80 >> (m_bits % 8));
        ++m_bits;
        return *this;
    }
    BitWriter& Byte(int b) { return Bits(static_cast<unsigned>(b) & 0xFF, 8); }
    BitWriter& Bytes(std::initializer_list<int> bytes) {
        for (int b : bytes) Byte(b);
        return *this;
    }
    BitWriter& Append(const std::vector<BYTE>& bytes) {
        for (BYTE b : bytes) Byte(b);
        return *this;
    }
    BitWriter& Zeros(size_t count) {
        for (size_t i = 0; i < count; ++i) Byte(0);
        return *this;
    }
    // Writes value + 1 in binary behind as many zeros as it has bits after its leading 1. For 4,
    // coded is 101, bits is 2 and the output is 00101.
    BitWriter& ExpGolomb(unsigned long long value) {
        const unsigned long long coded = value + 1;
        int bits = 0;
        while ((coded >> bits) > 1) ++bits;
        Bits(0, bits);
        return Bits(coded, bits + 1);
    }
    // Positive n maps to 2n - 1 and the rest to -2n, so 1, -1, 2 become 1, 2, 3.
    BitWriter& SignedExpGolomb(long long value) {
        return ExpGolomb(value > 0 ? 2ULL * static_cast<unsigned long long>(value) - 1
                                   : 2ULL * static_cast<unsigned long long>(-value));
    }
    // 33-bit time stamp with its prefix and three marker bits (PES form).
    BitWriter& Timestamp(int prefix, unsigned long long stamp) {
        Bits(static_cast<unsigned>(prefix), 4).Bits(stamp >> 30, 3).Bit(1);
        Bits((stamp >> 15) & 0x7FFF, 15).Bit(1);
        return Bits(stamp & 0x7FFF, 15).Bit(1);
    }
    // Pads the last byte with `fill` bits.
    BitWriter& Align(int fill = 0) {
        while (m_bits % 8) Bit(fill);
        return *this;
    }
    const std::vector<BYTE>& Data() const { return m_bytes; }
    size_t Size() const { return m_bytes.size(); }

private:
    std::vector<BYTE> m_bytes;
    size_t m_bits = 0;
};
