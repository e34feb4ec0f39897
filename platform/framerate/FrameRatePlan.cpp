/*
 * Counts the output frames that start before a given time, less those already advanced past.
 */
#include "FrameRatePlan.h"

FrameRatePlan::FrameRatePlan(uint32_t rate100, uint64_t lengthMs)
    : m_duration(rate100 ? static_cast<int64_t>(1000000000LL / rate100) : 0),
      m_end(lengthMs ? static_cast<int64_t>(lengthMs) * 10000 : -1)
{}

int FrameRatePlan::FramesUntil(int64_t inputStop)
{
    if (m_duration <= 0)
        return 0;
    int64_t last = inputStop;  // frames start before this
    if (m_end >= 0 && m_end < last)
        last = m_end;
    // Rounds up: at rate 2500 a frame lasts 400000, so a stop of 1000000 wants 1399999 / 400000 =
    // 3 frames, starting at 0, 400000 and 800000.
    const int64_t wanted = (last + m_duration - 1) / m_duration;  // frames with n * d < last
    return wanted > m_next ? static_cast<int>(wanted - m_next) : 0;
}

int FrameRatePlan::FramesToLength()
{
    if (m_end < 0)
        return 0;
    return FramesUntil(m_end);
}
