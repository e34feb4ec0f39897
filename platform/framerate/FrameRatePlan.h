// Which output frames an input frame becomes at a new rate: output frame n
// starts at n x the output duration and shows the input frame that covers
// that time. A length ends the output there, however long the input runs.
#pragma once

#include <cstdint>

class FrameRatePlan {
public:
    // rate100: frames per 100 s (2500 = 25 fps); lengthMs 0: no end.
    FrameRatePlan(uint32_t rate100, uint64_t lengthMs);

    int64_t OutputDuration() const { return m_duration; }
    // The count of output frames that an input frame ending at inputStop
    // (100 ns units) adds after the ones already planned.
    int FramesUntil(int64_t inputStop);
    // The frames still missing at the end of the input to reach the length.
    int FramesToLength();
    // The index of the next output frame.
    int64_t Next() const { return m_next; }
    void Advance(int frames) { m_next += frames; }
    void Restart() { m_next = 0; }

private:
    int64_t m_duration;
    int64_t m_end;  // 100 ns units; <0 none
    int64_t m_next = 0;
};
