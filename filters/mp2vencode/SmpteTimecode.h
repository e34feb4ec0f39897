// SMPTE time codes: hours, minutes, seconds, frames and a drop-frame flag.
// Frame rates are frames per 1000 seconds (25000, 29970, 30000, ...);
// where a whole number of frames per second is needed the rate / 1000 is
// used (29 for 29970), except by SmpteTimecodeAddFrame, which rounds up.
// A rate below 1000 would give no whole frame per second: the functions
// that divide by it leave the time code as it is.
#pragma once

#include <stdint.h>

struct SmpteTimecode {
    int32_t hours;
    int32_t minutes;
    int32_t seconds;
    int32_t frames;
    int32_t dropFrame;
};

// The texts are at most 11 characters and a terminating zero.
#define SMPTE_TIMECODE_TEXT_SIZE 12

extern "C" {
// A new time code set from the frame count (null when memory runs out);
// the caller frees it with free().
SmpteTimecode* SmpteTimecodeInit(unsigned frames, int rate);
void SmpteTimecodeSet(SmpteTimecode* tc, unsigned frames, int rate);
unsigned SmpteTimecodeToFrames(const SmpteTimecode* tc, int rate);
// One frame on; at 29.96..29.98 Hz frame numbers 0 and 1 are skipped at
// the start of every minute not divisible by ten.
void SmpteTimecodeAddFrame(SmpteTimecode* tc, int rate);
// 1 when hours, minutes, seconds and frames are equal (dropFrame is not
// compared).
int SmpteTimecodeEquals(const SmpteTimecode* a, const SmpteTimecode* b);
void SmpteTimecodeCopy(SmpteTimecode* dst, const SmpteTimecode* src);
// 0, or the number (1..5) of the first field out of range.
int SmpteTimecodeValid(const SmpteTimecode* tc);
// "hh:mm:ss:ff" (";" before the frames for drop frame); "**:**:**:**" when a
// field does not fit two characters. A null buffer takes the next of ten
// buffers of the module, used in turn.
char* SmpteTimecodeToString(const SmpteTimecode* tc, char* buffer);
// Parses an absolute ("01:02:03;04", "5") or relative ("+25", "-1:00")
// text into tc: 0, or non-zero for a text holding "*". A text longer than
// 12 characters leaves tc unchanged and gives 0.
int SmpteTimecodeFromString(SmpteTimecode* tc, const char* text, int rate);
}
