// SystemTimeCode: a 33-bit value of the MPEG 90 kHz system clock (SCR, PTS,
// DTS), kept as a high word (bit 32) and a low word (bits 0 to 31).
#ifndef SNIPWISE_SYSTEMTIMECODE_H
#define SNIPWISE_SYSTEMTIMECODE_H

#include "snipwise/SnipwiseApi.h"

class SNIPWISE_API SystemTimeCode {
public:
    SystemTimeCode() : m_high(0), m_low(0) {}
    SystemTimeCode(unsigned low, unsigned high) : m_high(high), m_low(low) {}

    void create(unsigned low, unsigned high)
    {
        m_low = low;
        m_high = high;
    }
    // Decodes a 5-byte SCR/PTS/DTS field (4-bit prefix, bits 32..30, marker,
    // bits 29..15, marker, bits 14..0, marker); prefix and markers are
    // ignored.
    void create(const char* field);
    void create(const unsigned char* field) { create(reinterpret_cast<const char*>(field)); }
    // Writes the 5-byte field with the given prefix in the high nibble of the
    // first byte (0x20 PTS only or MPEG-1 SCR, 0x30 PTS before a DTS, 0x10
    // DTS) and the marker bits set.
    void encode(unsigned char* field, unsigned char prefix) const;
    void copy(const SystemTimeCode* other)
    {
        if (other)
            *this = *other;
    }

    // The tick count divided by 90.
    unsigned getMS() const;
    // 33-bit addition; a carry out of the low word adds 1 to the high word
    // (and the other high word is not added then).
    void add(const SystemTimeCode* other);
    // Subtraction that does not go below zero in the usual cases.
    void sub(const SystemTimeCode* other);
    bool isGreater(const SystemTimeCode* other) const;
    bool isGreaterEqual(const SystemTimeCode* other) const;
    bool isEqual(const SystemTimeCode* other) const;
    // Whole frames at the rate between this and other.
    int frameDistance(const SystemTimeCode* other, double rate) const;
    // This becomes the larger of a and b minus the smaller.
    void diff(const SystemTimeCode* a, const SystemTimeCode* b);
    // This becomes ms * 90 ticks; ms must stay below 95,443,718.
    void createFromMS(int ms);

    // value + offset - base in 33 bits; 0 (and *clamped true) when base is
    // greater than value + offset. The cut's rule for every clock it writes.
    static SystemTimeCode rebased(const SystemTimeCode* value, const SystemTimeCode* offset, const SystemTimeCode* base,
                                  bool* clamped);
    static SystemTimeCode fromTicks(unsigned __int64 ticks)
    {
        return SystemTimeCode((unsigned)ticks, (unsigned)((ticks >> 32) & 1));
    }

    unsigned getHigh() const { return m_high; }
    unsigned getLow() const { return m_low; }
    unsigned __int64 ticks() const { return ((unsigned __int64)m_high << 32) | m_low; }

private:
    unsigned m_high;
    unsigned m_low;
};

#endif
