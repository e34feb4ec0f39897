// How the encoder's time went, for its traces: the engine waiting for
// pictures, their conversion into the engine's planes and the delivery of
// coded data, measured with the performance counter for the whole process
// and traced when the encoder thread ends. Every start begins them anew.
#pragma once

#include <windows.h>

struct M2vTimingStatistics {
    LONGLONG frequency;    // counter counts per second
    LONGLONG counterCost;  // counts one counter read takes, taken off every measure
    LONGLONG waitCounts;   // the engine waiting for the next picture
    LONGLONG convertCounts;
    LONGLONG deliverCounts;
    LONG pictures;  // pictures converted
    LONG writes;    // engine writes delivered
};

enum class M2vTimed { Wait, Convert, Deliver };

// Reads the counter's frequency, measures one counter read and zeroes the
// sums.
void M2vResetTimingStatistics();
M2vTimingStatistics M2vTiming();
LONGLONG M2vCounter();
// Adds the time since a counter reading to one of the sums (and counts a
// picture or a write for Convert and Deliver).
void M2vAddTiming(M2vTimed what, LONGLONG since);
// One trace line of the sums in milliseconds.
void M2vTraceTiming();
