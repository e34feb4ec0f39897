// How reference times travel from the received PCM to the encoded frames:
// Receive queues the span of each input sample, every engine read turns the
// bytes it takes into one output stamp (a span cut at the read's end goes
// back for the next read), and every delivered frame takes the oldest stamp.
#pragma once

#include <stdint.h>

#include <deque>

struct PcmTimeSpan {
    int32_t bytes;
    int32_t zero;
    int64_t start;
    int64_t stop;
};
static_assert(sizeof(PcmTimeSpan) == 24, "span record");

struct OutputTimeStamp {
    int64_t start;
    int64_t stop;
};

class SampleTimeQueues {
public:
    void AddInput(int32_t bytes, int64_t start, int64_t stop);
    bool HasInput() const { return !input_.empty(); }
    // The stamp of an engine read of n bytes: from the start of the oldest
    // span to the time n bytes in, interpolated within the span that holds
    // it (0 when the queued spans end first).
    void AccountRead(int32_t n);
    // The oldest output stamp; false when none is queued.
    bool TakeOutput(OutputTimeStamp* stamp);
    void Clear();

    const std::deque<PcmTimeSpan>& InputSpans() const { return input_; }
    size_t OutputCount() const { return output_.size(); }

private:
    std::deque<PcmTimeSpan> input_;
    std::deque<OutputTimeStamp> output_;
};
