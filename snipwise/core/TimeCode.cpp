/*
 * Holds a position as hours, minutes, seconds and frames, next to the same position in
 * milliseconds, and converts between the two. The forms are not kept in step by themselves: add
 * and subtract change only the fields, so calculateMS has to run before the milliseconds are read.
 * The frame rate is not stored, so callers must pass the same one throughout.
 */
#include "snipwise/TimeCode.h"

#include <math.h>

namespace qorv {

namespace {

// Milliseconds of a frame count. Without a frame rate (a source not yet
// analysed) frames have no length: 0, not the garbage of a division by 0.
double framesToMs(double frames, double rate)
{
    return rate > 0 ? frames / rate * 1000.0 : 0.0;
}

}  // namespace

TimeCode::TimeCode() : m_hours(0), m_minutes(0), m_seconds(0), m_frames(0), m_tag(0), m_ms(0) {}

TimeCode::TimeCode(int hours, int minutes, int seconds, int frames, int tag)
{
    create(hours, minutes, seconds, frames, tag);
}

TimeCode::TimeCode(int frameCount, float rate, int tag)
{
    create(frameCount, rate, tag);
}

// No rate is given here, so the milliseconds stay 0 until calculateMS is called.
void TimeCode::create(int hours, int minutes, int seconds, int frames, int tag)
{
    m_hours = hours;
    m_minutes = minutes;
    m_seconds = seconds;
    m_frames = (float)frames;
    m_tag = tag;
    m_ms = 0;
}

// The count is turned into milliseconds and then split into fields, which replaces the raw
// m_frames: 110 frames at 25 per second are 4,400 ms, so 4 seconds and 10 frames.
void TimeCode::create(int frameCount, float rate, int tag)
{
    m_hours = m_minutes = m_seconds = 0;
    m_frames = (float)frameCount;
    m_tag = tag;
    m_ms = (unsigned)(__int64)framesToMs(frameCount, rate);
    calculateFromMS(rate);
}

// The tag is left out: the target keeps its own.
void TimeCode::copy(const TimeCode* other)
{
    if (!other)
        return;
    m_hours = other->m_hours;
    m_minutes = other->m_minutes;
    m_seconds = other->m_seconds;
    m_frames = other->m_frames;
    m_ms = other->m_ms;
}

void TimeCode::reset()
{
    m_hours = m_minutes = m_seconds = 0;
    m_frames = 0;
    m_ms = 0;
}

void TimeCode::calculateMS(double rate)
{
    int whole = ((m_hours * 60 + m_minutes) * 60 + m_seconds) * 1000;
    // Rounding up lets calculateFromMS, which rounds down, find the same frame again. Frame 1 at
    // 30 per second lies at 33.3 ms: 34 ms leads back to frame 1, while 33 ms would give frame 0.
    m_ms = (unsigned)(whole + (int)ceil(framesToMs(m_frames, rate)));
}

void TimeCode::calculateFromMS(double rate)
{
    unsigned ms = m_ms;
    m_hours = (int)(ms / 3600000u);
    m_minutes = (int)(ms % 3600000u / 60000u);
    m_seconds = (int)(ms % 60000u / 1000u);
    m_frames = (float)floor((double)(ms % 1000u) * rate * 0.001);
}

// Takes m_frames as the whole position; hours, minutes and seconds are overwritten, not added in.
// 1,500 frames at 25 per second become one minute.
void TimeCode::normalize(double rate)
{
    m_ms = (unsigned)(__int64)framesToMs(m_frames, rate);
    calculateFromMS(rate);
}

// Refreshes m_ms on the way, which is why it is not const.
int TimeCode::frames(double rate)
{
    calculateMS(rate);
    return (int)((double)m_ms * rate * 0.001);
}

void TimeCode::add(const TimeCode* other, double rate)
{
    if (!other)
        return;
    m_hours += other->m_hours;
    m_minutes += other->m_minutes;
    m_seconds += other->m_seconds;
    m_frames += other->m_frames;
    // Each field carries at most once, from the smallest up, so both operands should already be in
    // range. At 25 per second, 20 + 10 frames become one second and 5 frames.
    if (m_frames >= rate) {
        m_seconds += 1;
        m_frames -= (float)(int)rate;
    }
    if (m_seconds >= 60) {
        m_seconds -= 60;
        m_minutes += 1;
    }
    if (m_minutes >= 60) {
        m_minutes -= 60;
        m_hours += 1;
    }
}

void TimeCode::subtract(const TimeCode* other, double rate)
{
    if (!other)
        return;
    m_hours -= other->m_hours;
    m_minutes -= other->m_minutes;
    m_seconds -= other->m_seconds;
    m_frames -= other->m_frames;
    // Borrowing runs upwards in the same way: 1 second less 5 frames is 20 frames at 25 per
    // second. Hours have nothing to borrow from and go negative if other is later.
    if (m_frames < 0) {
        m_seconds -= 1;
        m_frames += (float)(int)rate;
    }
    if (m_seconds < 0) {
        m_seconds += 60;
        m_minutes -= 1;
    }
    if (m_minutes < 0) {
        m_minutes += 60;
        m_hours -= 1;
    }
}

// Compares the fields and ignores m_ms, so both sides must be normalized: 90 seconds would count
// as less than 1 minute. A null other gives 0.
int TimeCode::isGreater(const TimeCode* other) const
{
    if (!other)
        return 0;
    if (m_hours != other->m_hours)
        return m_hours > other->m_hours;
    if (m_minutes != other->m_minutes)
        return m_minutes > other->m_minutes;
    if (m_seconds != other->m_seconds)
        return m_seconds > other->m_seconds;
    return m_frames > other->m_frames;
}

}  // namespace qorv
