// A 33-bit MPEG time in 90 kHz ticks, held as a word for bit 32 and the low
// 32 bits.
#pragma once

#include "DvdTypes.h"

namespace qorv {

class Timestamp {
public:
    Timestamp() : high_(0), low_(0) {}
    // Only bit 0 of high is kept.
    Timestamp(u32 low, u32 high) : high_(high & 1u), low_(low) {}
    // The value modulo 2^33 (negative tick counts wrap as the 33-bit field does).
    static Timestamp fromTicks(s64 ticks)
    {
        const u64 v = u64(ticks) & 0x1FFFFFFFFull;
        return Timestamp(u32(v), u32(v >> 32));
    }

    void set(u32 low, u32 high)
    {
        low_ = low;
        high_ = high & 1u;
    }
    u32 low() const { return low_; }
    u32 high() const { return high_ & 1u; }
    // The full 33-bit value.
    u64 ticks() const { return (u64(high_ & 1u) << 32) | low_; }

    // Carries from the low word into the word that holds bit 32.
    Timestamp& operator+=(u32 ticks)
    {
        const u32 old = low_;
        low_ += ticks;
        if (low_ < old)
            ++high_;
        return *this;
    }
    friend Timestamp operator+(Timestamp t, u32 ticks) { return t += ticks; }

    // Ordered by bit 32 first, then the low word, unsigned.
    bool operator<(const Timestamp& o) const
    {
        if (high() != o.high())
            return high() < o.high();
        return low_ < o.low_;
    }
    bool operator==(const Timestamp& o) const { return high() == o.high() && low_ == o.low_; }
    bool operator!=(const Timestamp& o) const { return !(*this == o); }

private:
    u32 high_;
    u32 low_;
};

}  // namespace qorv
