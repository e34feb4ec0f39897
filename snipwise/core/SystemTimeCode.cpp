/*
 * Keeps an MPEG time stamp in 90 kHz ticks, with the low 32 bits in one field and what lies above
 * them in another. Values come in from a coded stamp field, from milliseconds or from plain ticks,
 * and go out the same ways. The comparisons look at the high part first and at the low part only
 * when the high parts are equal.
 */
#include "snipwise/SystemTimeCode.h"

#include "mpegcore/Timestamps.h"

#include <math.h>

void SystemTimeCode::create(const char* field)
{
    if (!field)
        return;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(field);
    const unsigned __int64 t = mpegcore::decodePts(b);
    m_high = (unsigned)(t >> 32);
    m_low = (unsigned)t;
}

void SystemTimeCode::encode(unsigned char* field, unsigned char prefix) const
{
    mpegcore::encodePts(field, ticks(), prefix);
}

// There are 90 ticks to a millisecond and the remainder is dropped: 3,689 ticks give 40 ms.
unsigned SystemTimeCode::getMS() const
{
    return (unsigned)(ticks() / 90);
}

void SystemTimeCode::add(const SystemTimeCode* other)
{
    if (!other)
        return;
    unsigned sum = m_low + other->m_low;
    if (sum < m_low) {
        m_high += 1;
    } else {
        m_high += other->m_high;
    }
    m_low = sum;
}

void SystemTimeCode::sub(const SystemTimeCode* other)
{
    if (!other)
        return;
    if ((m_high == other->m_high && m_low >= other->m_low) || m_high != 0) {
        m_high = 0;
        m_low -= other->m_low;
    } else if (m_low < other->m_low) {
        // With a high part of 0 the value stops at 0 instead of wrapping round: 50 less 80 gives
        // 0.
        m_low = 0;
    }
}

bool SystemTimeCode::isGreater(const SystemTimeCode* other) const
{
    if (m_high != other->m_high)
        return m_high > other->m_high;
    return m_low > other->m_low;
}

bool SystemTimeCode::isGreaterEqual(const SystemTimeCode* other) const
{
    if (m_high != other->m_high)
        return m_high > other->m_high;
    return m_low >= other->m_low;
}

bool SystemTimeCode::isEqual(const SystemTimeCode* other) const
{
    return m_high == other->m_high && m_low == other->m_low;
}

int SystemTimeCode::frameDistance(const SystemTimeCode* other, double rate) const
{
    unsigned d = m_high == other->m_high ? other->m_low - m_low : m_low - other->m_low;
    return (int)floor((double)d * rate * (1.0 / 90000.0));
}

// Starts from the later stamp and takes the earlier one off, so the order of a and b does not
// matter. This object must not be the earlier of the two, as the copy would overwrite it before it
// is subtracted.
void SystemTimeCode::diff(const SystemTimeCode* a, const SystemTimeCode* b)
{
    if (a->isGreater(b)) {
        *this = *a;
        sub(b);
    } else {
        *this = *b;
        sub(a);
    }
}

void SystemTimeCode::createFromMS(int ms)
{
    // A negative time has no clock value; it counts as 0.
    unsigned __int64 t = ms > 0 ? (unsigned __int64)ms * 90u : 0;
    // 47,721,859 ms are 4,294,967,310 ticks, which leaves 1 in the high part and 14 in the low
    // one.
    m_high = t >= 0x100000000ull ? 1 : 0;
    m_low = (unsigned)t;
}

// Computes value + offset - base, where a null offset or base counts as 0: 9,000 + 3,600 - 10,000
// gives 2,600. A base beyond the sum gives a default stamp and sets clamped.
SystemTimeCode SystemTimeCode::rebased(const SystemTimeCode* value, const SystemTimeCode* offset,
                                       const SystemTimeCode* base, bool* clamped)
{
    unsigned __int64 sum = value->ticks() + (offset ? offset->ticks() : 0);
    unsigned __int64 from = base ? base->ticks() : 0;
    if (clamped)
        *clamped = from > sum;
    return from > sum ? SystemTimeCode() : fromTicks((sum - from) & 0x1FFFFFFFFull);
}
