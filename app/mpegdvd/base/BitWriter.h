// Writes bit fields most significant bit first into a bounded byte buffer.
#pragma once

#include "DvdTypes.h"

namespace qorv {

class BitWriter {
public:
    BitWriter(u8* destination, int limit) : p_(destination), limit_(limit < 0 ? 0 : limit), byte_(0), bit_(0) {}

    // Writes the low count bits of value (count 0 to 32). A write that would
    // reach the limit writes nothing and returns false.
    bool write(u32 value, int count)
    {
        if (count < 0 || count > 32)
            return false;
        const s64 endBit = s64(byte_) * 8 + bit_ + count;
        if (endBit > s64(limit_) * 8)
            return false;
        for (int i = count - 1; i >= 0; --i) {
            const u8 mask = u8(0x80 >> bit_);
            if ((value >> i) & 1u)
                p_[byte_] |= mask;
            else
                p_[byte_] &= u8(~mask);
            if (++bit_ == 8) {
                bit_ = 0;
                ++byte_;
            }
        }
        return true;
    }
    // Moves to the next byte when a byte is partly written.
    void align()
    {
        if (bit_ != 0) {
            bit_ = 0;
            ++byte_;
        }
    }
    // Whole bytes written (a partly written byte counts once aligned).
    int size() const { return byte_; }
    int bitPosition() const { return bit_; }
    // Bits written so far.
    s64 bits() const { return s64(byte_) * 8 + bit_; }

private:
    u8* p_;
    int limit_;
    int byte_;
    int bit_;
};

}  // namespace qorv
