// Bit input and output of the requantiser's slice rewriter. The reader
// keeps its position in bits, so that what the rewriter passes on unchanged
// is copied from the position it was read at; past its end it reads zeros
// and remembers that it did, so damaged data never makes it read further.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

namespace mpegrequant {

class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : data_(data), bits_(size * 8) {}

    // The next n bits, 1 <= n <= 24, without moving on.
    uint32_t Peek(int n) const
    {
        const size_t byte = pos_ >> 3;
        uint32_t w = 0;
        if (byte + 4 <= (bits_ >> 3)) {
            memcpy(&w, data_ + byte, 4);
            w = __builtin_bswap32(w);
        } else {
            for (size_t k = 0; k < 4; ++k)
                w = (w << 8) | (byte + k < (bits_ >> 3) ? data_[byte + k] : 0u);
        }
        return (w << (pos_ & 7)) >> (32 - n);
    }
    uint32_t Get(int n)
    {
        const uint32_t v = Peek(n);
        Skip(n);
        return v;
    }
    void Skip(int n)
    {
        pos_ += (size_t)n;
        if (pos_ > bits_)
            overrun_ = true;
    }
    size_t Position() const { return pos_; }
    size_t Size() const { return bits_; }
    bool Overrun() const { return overrun_; }
    // Whether every bit from the position to the end is zero (the stuffing
    // before the next start code).
    bool OnlyZerosLeft() const
    {
        if (pos_ >= bits_)
            return true;
        size_t byte = pos_ >> 3;
        if ((data_[byte] & (0xFFu >> (pos_ & 7))) != 0)
            return false;
        for (++byte; byte < (bits_ >> 3); ++byte)
            if (data_[byte] != 0)
                return false;
        return true;
    }
    const uint8_t* Data() const { return data_; }

private:
    const uint8_t* data_;
    size_t bits_;
    size_t pos_ = 0;
    bool overrun_ = false;
};

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

    // The low n bits of value, 0 <= n <= 24.
    void Put(uint32_t value, int n)
    {
        if (n == 0)
            return;
        acc_ = (acc_ << n) | (value & ((1u << n) - 1));
        count_ += n;
        while (count_ >= 8) {
            count_ -= 8;
            out_.push_back((uint8_t)(acc_ >> count_));
        }
    }
    // Bits [from, from + n) of what in reads.
    void Copy(const BitReader& in, size_t from, size_t n)
    {
        const uint8_t* d = in.Data();
        while (n > 0 && (from & 7) != 0) {
            Put((d[from >> 3] >> (7 - (from & 7))) & 1u, 1);
            ++from;
            --n;
        }
        if (count_ == 0) {
            // Byte-aligned on both sides: whole bytes at once.
            out_.insert(out_.end(), d + (from >> 3), d + (from >> 3) + (n >> 3));
            from += n & ~(size_t)7;
            n &= 7;
        }
        while (n >= 8) {
            Put(d[from >> 3], 8);
            from += 8;
            n -= 8;
        }
        if (n > 0)
            Put((uint32_t)d[from >> 3] >> (8 - n), (int)n);
    }
    // Zero bits up to the next byte boundary.
    void Align()
    {
        if (count_ > 0)
            Put(0, 8 - count_);
    }

private:
    std::vector<uint8_t>& out_;
    uint32_t acc_ = 0;
    int count_ = 0;
};

}  // namespace mpegrequant
