// qorv::TimeCode: an editor's time code (hours, minutes, seconds, frames),
// always read against a frame rate given by the caller.
//
// The milliseconds word is valid only after calculateMS or an operation
// that sets it. calculateMS rounds up and calculateFromMS rounds down, so a
// frame count survives a round trip while milliseconds move to the next
// frame boundary. add and subtract carry at most once per field and leave
// the milliseconds alone.
#ifndef SNIPWISE_TIMECODE_H
#define SNIPWISE_TIMECODE_H

#include "snipwise/SnipwiseApi.h"

namespace qorv {

class SNIPWISE_API TimeCode {
public:
    // Everything but the tag becomes 0.
    TimeCode();
    // Milliseconds stay 0 until calculateMS.
    TimeCode(int hours, int minutes, int seconds, int frames, int tag);
    // From a total frame count: milliseconds = frameCount / rate * 1000
    // (truncated), then calculateFromMS.
    TimeCode(int frameCount, float rate, int tag);

    void create(int hours, int minutes, int seconds, int frames, int tag);
    void create(int frameCount, float rate, int tag);
    // Copies everything but the tag.
    void copy(const TimeCode* other);

    void calculateMS(double rate);
    void calculateFromMS(double rate);
    // Takes the frames field as a total frame count and rebuilds the others.
    void normalize(double rate);
    // The total frame count (after calculateMS).
    int frames(double rate);
    void add(const TimeCode* other, double rate);
    void subtract(const TimeCode* other, double rate);
    int isGreater(const TimeCode* other) const;

    int getHours() const { return m_hours; }
    int getMinutes() const { return m_minutes; }
    int getSeconds() const { return m_seconds; }
    float getFrames() const { return m_frames; }
    int getTag() const { return m_tag; }
    unsigned getMS() const { return m_ms; }
    void setMS(unsigned ms) { m_ms = ms; }

protected:
    void reset();

private:
    int m_hours;
    int m_minutes;
    int m_seconds;
    float m_frames;
    int m_tag;
    unsigned m_ms;
};

}  // namespace qorv

#endif
