/*
 * Turns the times of queued PCM spans into stamps for encoder output, using two first-in,
 * first-out queues.
 */
#include "SampleTimes.h"

void SampleTimeQueues::AddInput(int32_t bytes, int64_t start, int64_t stop)
{
    input_.push_back(PcmTimeSpan{bytes, 0, start, stop});
}

void SampleTimeQueues::AccountRead(int32_t n)
{
    if (input_.empty())
        return;
    const int64_t first = input_.front().start;
    int64_t end = 0;
    int32_t covered = 0;
    while (!input_.empty()) {
        const PcmTimeSpan span = input_.front();
        input_.pop_front();
        const int32_t wanted = n - covered;
        if (span.bytes < wanted) {
            if (input_.empty())
                break;
            covered += span.bytes;
            continue;
        }
        // Time per byte, as an integer, times the bytes wanted: 100 bytes of a 400-byte span from
        // 0 to 4000 end at 1000, and 300 bytes from 1000 to 4000 go back to the front. An empty
        // span adds no time.
        end = span.start + (span.bytes ? (span.stop - span.start) / span.bytes : 0) * wanted;
        if (span.bytes != wanted)
            input_.push_front(PcmTimeSpan{span.bytes - wanted, 0, end, span.stop});
        break;
    }
    output_.push_back(OutputTimeStamp{first, end});
}

bool SampleTimeQueues::TakeOutput(OutputTimeStamp* stamp)
{
    if (output_.empty())
        return false;
    *stamp = output_.front();
    output_.pop_front();
    return true;
}

void SampleTimeQueues::Clear()
{
    input_.clear();
    output_.clear();
}
