// PerfTimer: a stopwatch on the performance counter for the phase times
// the encoding-options editor logs when it opens.
#pragma once

#include <windows.h>

#include <cstdint>

class PerfTimer {
public:
    PerfTimer()
    {
        LARGE_INTEGER value;
        ::QueryPerformanceFrequency(&value);
        m_frequency = value.QuadPart;
        Start();
        Stop();
        m_calibration = m_stop - m_start;
        m_start = m_stop = 0;
    }
    void Start() { m_start = Now(); }
    void Stop() { m_stop = Now(); }
    int ElapsedMs() const { return m_frequency ? static_cast<int>((m_stop - m_start) * 1000 / m_frequency) : 0; }

private:
    static int64_t Now()
    {
        LARGE_INTEGER value;
        ::QueryPerformanceCounter(&value);
        return value.QuadPart;
    }
    int64_t m_start = 0;
    int64_t m_stop = 0;
    int64_t m_frequency = 0;
    int64_t m_calibration = 0;  // the cost of one reading; kept, not subtracted
};
