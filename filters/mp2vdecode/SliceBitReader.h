// The bit reader of the slice decoder: a 32-bit window (the next bit in bit
// 31) refilled 16 bits at a time. Slices end at a start code, whose zeros
// stop every code; the reader also holds the end of the bytes it may read
// and feeds zeros past it, so damaged data never makes it read further.
#pragma once

#include <stdint.h>

class SliceBitReader {
public:
    void Start(const uint8_t* data, const uint8_t* end)
    {
        ptr_ = data;
        end_ = end;
        window_ = 0;
        count_ = 0;
        overrun_ = 0;
        Refill();
        Refill();
    }

    // At least 17 bits are in the window afterwards: a 16-bit code and its
    // sign. An empty window takes two steps (one would leave 16 bits, and
    // the sign read after such a code would be a zero beyond them while the
    // real one was shifted out by the next refill).
    void Refill()
    {
        if (count_ <= 16) {
            window_ |= Next16() << (16 - count_);
            count_ += 16;
            if (count_ <= 16) {
                window_ |= Next16() << (16 - count_);
                count_ += 16;
            }
        }
    }
    // The next 16 bits (after Refill).
    uint32_t Peek16() const { return window_ >> 16; }
    // The next n bits, 1 <= n <= 16 (after Refill).
    uint32_t Peek(int n) const { return window_ >> (32 - n); }
    void Skip(int n)
    {
        window_ <<= n;
        count_ -= n;
    }
    // The next n bits, 1 <= n <= 16.
    uint32_t Get(int n)
    {
        Refill();
        const uint32_t v = window_ >> (32 - n);
        Skip(n);
        return v;
    }
    // One bit already in the window (no refill).
    uint32_t TakeBit()
    {
        const uint32_t v = window_ >> 31;
        Skip(1);
        return v;
    }
    uint32_t Get1()
    {
        Refill();
        const uint32_t v = window_ >> 31;
        Skip(1);
        return v;
    }
    // The next n bits as a two's-complement number.
    int32_t GetSigned(int n)
    {
        const uint32_t v = Get(n);
        return (int32_t)(v << (32 - n)) >> (32 - n);
    }
    // True once the reader has fed more zeros than a start code holds: the
    // data ended without one, so the slice must stop.
    bool Overrun() const { return overrun_ > 4; }

private:
    uint32_t Next16()
    {
        if (end_ - ptr_ >= 2) {
            const uint32_t v = ((uint32_t)ptr_[0] << 8) | ptr_[1];
            ptr_ += 2;
            return v;
        }
        uint32_t v = 0;
        for (int i = 0; i < 2; ++i) {
            v <<= 8;
            if (ptr_ < end_)
                v |= *ptr_++;
            else
                ++overrun_;
        }
        return v;
    }

    uint32_t window_ = 0;
    int count_ = 0;
    const uint8_t* ptr_ = nullptr;
    const uint8_t* end_ = nullptr;
    int overrun_ = 0;
};
