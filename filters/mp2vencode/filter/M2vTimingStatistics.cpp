/*
 * Sums performance-counter time per kind of work in one process-wide record kept behind a critical
 * section. A caller takes an M2vCounter reading before the work and hands it to M2vAddTiming
 * afterwards, while M2vTraceTiming formats a copy taken under the lock. M2vResetTimingStatistics
 * has to run before a trace means anything, because it stores the frequency that turns counts into
 * milliseconds.
 */
#include "M2vTimingStatistics.h"

#include "DebugTrace.h"

namespace {

// Zero until the first reset: the module's start does one.
M2vTimingStatistics g_timing;
CRITICAL_SECTION g_lock;
// Statically initialised, so the lock can be created on first use even when a static constructor
// in another source file resets the statistics.
INIT_ONCE g_lockOnce = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK InitLock(PINIT_ONCE, PVOID, PVOID*)
{
    InitializeCriticalSection(&g_lock);
    return TRUE;
}

struct Locked {
    Locked()
    {
        InitOnceExecuteOnce(&g_lockOnce, InitLock, nullptr, nullptr);
        EnterCriticalSection(&g_lock);
    }
    ~Locked() { LeaveCriticalSection(&g_lock); }
};

int Milliseconds(LONGLONG counts, LONGLONG frequency)
{
    // Before the first reset the frequency is 0, which gives 0 here instead of a division by zero.
    // At 10,000,000 counts per second, 25,000 counts give 2 ms, the fraction dropped.
    return frequency > 0 ? static_cast<int>(counts * 1000 / frequency) : 0;
}

}  // namespace

LONGLONG M2vCounter()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

void M2vResetTimingStatistics()
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const LONGLONG a = M2vCounter();
    const LONGLONG b = M2vCounter();
    Locked lock;
    g_timing = M2vTimingStatistics();
    g_timing.frequency = frequency.QuadPart;
    g_timing.counterCost = b - a;
}

M2vTimingStatistics M2vTiming()
{
    Locked lock;
    return g_timing;
}

void M2vAddTiming(M2vTimed what, LONGLONG since)
{
    // Read before taking the lock, so that waiting for it is not charged to the measured work.
    const LONGLONG now = M2vCounter();
    Locked lock;
    LONGLONG spent = now - since - g_timing.counterCost;
    // The counter cost is a single sample, so a very short measure can fall below zero; it then
    // adds nothing but still counts its picture or write.
    if (spent < 0)
        spent = 0;
    switch (what) {
    case M2vTimed::Wait:
        g_timing.waitCounts += spent;
        break;
    case M2vTimed::Convert:
        g_timing.convertCounts += spent;
        ++g_timing.pictures;
        break;
    case M2vTimed::Deliver:
        g_timing.deliverCounts += spent;
        ++g_timing.writes;
        break;
    }
}

void M2vTraceTiming()
{
    const M2vTimingStatistics t = M2vTiming();
    DbgLog((LOG_TIMING, 1, "Timing: %d pictures, waited %d ms, converted in %d ms; %d writes delivered in %d ms",
            static_cast<int>(t.pictures), Milliseconds(t.waitCounts, t.frequency),
            Milliseconds(t.convertCounts, t.frequency), static_cast<int>(t.writes),
            Milliseconds(t.deliverCounts, t.frequency)));
}
