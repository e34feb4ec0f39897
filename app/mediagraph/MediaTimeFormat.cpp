#include "MediaTimeFormat.h"

#include <cstdio>

namespace {

const LONGLONG kUnitsPerSecond = 10000000;

struct Clock {
    LONGLONG hours, minutes, seconds, hundredths;
};

// Signed division truncating toward zero, as C++ does.
Clock Split(LONGLONG time)
{
    LONGLONG s = time / kUnitsPerSecond;
    return {s / 3600, (s / 60) % 60, s % 60, (time / 100000) % 100};
}

}  // namespace

const char* FormatTimeHMS(LONGLONG time)
{
    static char text[64];
    Clock c = Split(time);
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", static_cast<int>(c.hours), static_cast<int>(c.minutes),
                  static_cast<int>(c.seconds));
    return text;
}

const char* FormatMediaTime(LONGLONG time)
{
    static char text[64];
    Clock c = Split(time);
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d.%02d", static_cast<int>(c.hours), static_cast<int>(c.minutes),
                  static_cast<int>(c.seconds), static_cast<int>(c.hundredths));
    return text;
}

const char* FormatMediaTimeFrames(LONGLONG time, double secondsPerFrame)
{
    static char text[64];
    Clock c = Split(time);
    // A rate the graph could not tell counts as 25 frames per second.
    double perFrame = secondsPerFrame > 0 ? secondsPerFrame : 0.04;
    // The small bias keeps 1.52 s at 0.04 from landing on 12.999... .
    int frame = static_cast<int>(c.hundredths * 0.01 / perFrame + 1e-9);
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d.%02d", static_cast<int>(c.hours), static_cast<int>(c.minutes),
                  static_cast<int>(c.seconds), frame);
    return text;
}
