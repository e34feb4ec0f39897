// Texts of media times (100-ns units) for position and duration displays.
// Each function keeps its text in one static buffer: the result is valid
// until the next call of the same function, on the UI thread only.
#pragma once

#include <windows.h>

// "%02d:%02d:%02d": hours (not wrapped at 24), minutes, seconds.
const char* FormatTimeHMS(LONGLONG time);
// "%02d:%02d:%02d.%02d": hours, minutes, seconds, hundredths.
const char* FormatMediaTime(LONGLONG time);
// "%02d:%02d:%02d.%02d": hours, minutes, seconds and the frame within the
// second at secondsPerFrame (hundredths × 0.01 ÷ secondsPerFrame, truncated).
const char* FormatMediaTimeFrames(LONGLONG time, double secondsPerFrame);
