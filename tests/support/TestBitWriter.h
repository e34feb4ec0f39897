// Builds test bitstreams most significant bit first: headers with chosen
// fields, start codes, Exp-Golomb codes and PES time stamps.
//
//   mvxtest::BitWriter w;
//   w.StartCode(0xB3).Bits(720, 12).Bits(576, 12).BitsText("0011 0001");
//   parse(w.Data().data(), w.Size());
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace mvxtest {

class BitWriter {
public:
    // The low count bits of value.
    BitWriter& Bits(unsigned long long value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            Bit(static_cast<int>((value >> i) & 1));
        return *this;
    }
    BitWriter& Bit(int bit)
    {
        if (m_bits % 8 == 0)
            m_bytes.push_back(0);
        if (bit)
            m_bytes.back() |= static_cast<std::uint8_t>(0x80 >> (m_bits % 8));
        ++m_bits;
        return *this;
    }
    // Bits written as text ("0101"); other characters (blanks) are skipped.
    BitWriter& BitsText(const char* text)
    {
        for (const char* p = text; *p; ++p)
            if (*p == '0' || *p == '1')
                Bit(*p - '0');
        return *this;
    }
    BitWriter& Byte(int b) { return Bits(static_cast<unsigned>(b) & 0xFF, 8); }
    BitWriter& Bytes(std::initializer_list<int> bytes)
    {
        for (int b : bytes)
            Byte(b);
        return *this;
    }
    BitWriter& Append(const std::vector<std::uint8_t>& bytes)
    {
        for (std::uint8_t b : bytes)
            Byte(b);
        return *this;
    }
    BitWriter& Zeros(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            Byte(0);
        return *this;
    }
    // Pads with zero bits to the next byte, then 00 00 01 code.
    BitWriter& StartCode(int code) { return Align().Bytes({0, 0, 1, code}); }
    BitWriter& ExpGolomb(unsigned long long value)
    {
        const unsigned long long coded = value + 1;
        int bits = 0;
        while ((coded >> bits) > 1)
            ++bits;
        Bits(0, bits);
        return Bits(coded, bits + 1);
    }
    BitWriter& SignedExpGolomb(long long value)
    {
        return ExpGolomb(value > 0 ? 2ULL * static_cast<unsigned long long>(value) - 1
                                   : 2ULL * static_cast<unsigned long long>(-value));
    }
    // 33-bit time stamp with its prefix and three marker bits (PES form).
    BitWriter& Timestamp(int prefix, unsigned long long stamp)
    {
        Bits(static_cast<unsigned>(prefix), 4).Bits(stamp >> 30, 3).Bit(1);
        Bits((stamp >> 15) & 0x7FFF, 15).Bit(1);
        return Bits(stamp & 0x7FFF, 15).Bit(1);
    }
    // Pads the last byte with `fill` bits.
    BitWriter& Align(int fill = 0)
    {
        while (m_bits % 8)
            Bit(fill);
        return *this;
    }
    const std::vector<std::uint8_t>& Data() const { return m_bytes; }
    // For damaging a finished stream; bits written after a change in size
    // land where the count says, not at the new end.
    std::vector<std::uint8_t>& Data() { return m_bytes; }
    std::size_t Size() const { return m_bytes.size(); }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_bits = 0;
};

}  // namespace mvxtest
