// Reference time (100 ns units) as a small value class.
#pragma once

#include <windows.h>
#include <strmif.h>

const LONGLONG MILLISECONDS = 1000;  // per second
const LONGLONG UNITS = 10000000;     // 100 ns units per second
// The largest 64-bit value; adding a positive time to it overflows.
const LONGLONG MAX_TIME = 0x7FFFFFFFFFFFFFFFLL;

class CRefTime {
public:
    REFERENCE_TIME m_time;

    CRefTime() : m_time(0) {}
    // The argument's type selects the unit: a LONG counts milliseconds, a REFERENCE_TIME 100 ns
    // units. So 5L becomes 50000, while 5LL stays 5.
    CRefTime(LONG msecs) : m_time(static_cast<REFERENCE_TIME>(msecs) * (UNITS / MILLISECONDS)) {}
    CRefTime(REFERENCE_TIME rt) : m_time(rt) {}

    operator REFERENCE_TIME() const { return m_time; }
    CRefTime& operator=(const REFERENCE_TIME& rt)
    {
        m_time = rt;
        return *this;
    }
    CRefTime& operator+=(const CRefTime& rt)
    {
        m_time += rt.m_time;
        return *this;
    }
    CRefTime& operator-=(const CRefTime& rt)
    {
        m_time -= rt.m_time;
        return *this;
    }
    // Fractions are cut toward zero, so 19999 units give 1. The result fits a LONG up to about
    // 24.8 days.
    LONG Millisecs() const { return static_cast<LONG>(m_time / (UNITS / MILLISECONDS)); }
    REFERENCE_TIME GetUnits() const { return m_time; }
};
