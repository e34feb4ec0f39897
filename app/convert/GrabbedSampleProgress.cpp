/*
 * Derives a conversion's position from sample start times and sums payload bytes; the caller holds
 * all state between calls.
 */
#include "GrabbedSampleProgress.h"

void CountGrabbedSample(IMediaSample* sample, bool& first, int64_t& firstTime, std::atomic<int64_t>& position,
                        std::atomic<int64_t>& bytes, int64_t limit)
{
    if (!sample)
        return;
    REFERENCE_TIME start = 0, stop = 0;
    if (SUCCEEDED(sample->GetTime(&start, &stop))) {
        if (first) {
            first = false;
            firstTime = start;
            // Drops what unstamped samples added before the clock started; this sample's own
            // length is added below.
            bytes = 0;
        }
        int64_t elapsed = start - firstTime;
        if (limit > 0 && elapsed > limit)
            elapsed = limit;
        if (elapsed > position)
            position = elapsed;
    }
    bytes += sample->GetActualDataLength();
}
