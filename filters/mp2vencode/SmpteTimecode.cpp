/*
 * Converts between frame counts, time-code fields and text, and steps a time code frame by frame.
 * A relative text uses both count conversions: the current fields become a count, the offset is
 * added, and the sum is split into fields again. The dropFrame field influences no count; it
 * selects the separator in the text, and SmpteTimecodeAddFrame decides from the rate alone whether
 * to skip numbers. The ring of text buffers is the only state shared between calls.
 */
#include "SmpteTimecode.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The tenth further call with a null buffer overwrites a text handed out earlier.
const int kRingSize = 10;
char g_ring[kRingSize][SMPTE_TIMECODE_TEXT_SIZE];
int g_ringNext;

bool IsSeparator(char c)
{
    return c == '+' || c == '-' || c == ':' || c == ';';
}

// With "%02d", -9 still prints as two characters, but -10 and 100 need three and would overrun the
// fixed text size.
bool FitsTwo(int32_t v)
{
    return v >= -9 && v <= 99;
}

}  // namespace

extern "C" {

SmpteTimecode* SmpteTimecodeInit(unsigned frames, int rate)
{
    SmpteTimecode* tc = static_cast<SmpteTimecode*>(calloc(1, sizeof(SmpteTimecode)));
    if (tc)
        SmpteTimecodeSet(tc, frames, rate);
    return tc;
}

void SmpteTimecodeSet(SmpteTimecode* tc, unsigned frames, int rate)
{
    if (!tc || rate < 1000)
        return;
    // At 25000 this is 25, so 1510 frames split into 60 whole seconds and 10 frames, giving
    // 00:01:00:10. Hours are not wrapped at 24.
    const unsigned perSecond = (unsigned)rate / 1000;
    const unsigned total = frames / perSecond;
    tc->frames = (int32_t)(frames % perSecond);
    tc->seconds = (int32_t)(total % 60);
    tc->minutes = (int32_t)((total / 60) % 60);
    tc->hours = (int32_t)(total / 3600);
    tc->dropFrame = 0;
}

unsigned SmpteTimecodeToFrames(const SmpteTimecode* tc, int rate)
{
    if (!tc)
        return 0;
    const unsigned seconds = ((unsigned)tc->hours * 60 + (unsigned)tc->minutes) * 60 + (unsigned)tc->seconds;
    // Multiplying before dividing keeps the fraction of the rate: 10 seconds at 29970 give 299
    // frames, not 290. The arithmetic is 32-bit unsigned, enough for a full day at 30000.
    return seconds * (unsigned)rate / 1000 + (unsigned)tc->frames;
}

void SmpteTimecodeAddFrame(SmpteTimecode* tc, int rate)
{
    if (!tc)
        return;
    int frame = tc->frames + 1;
    // The second is full once frame reaches the rate rounded up: at 29970, 29 stays and 30 becomes
    // 0 of the next second.
    if (rate <= frame * 1000) {
        frame -= (rate + 999) / 1000;
        ++tc->seconds;
    }
    if (tc->seconds > 59) {
        tc->seconds -= 60;
        ++tc->minutes;
        // Runs only when a new minute has just begun, so 00:00:59:29 is followed by 00:01:00:02,
        // while 00:09:59:29 is followed by 00:10:00:00. Minute 60, not yet wrapped here, counts as
        // divisible by ten.
        if (rate >= 29960 && rate <= 29980 && tc->minutes % 10 != 0)
            frame += 2;
    }
    tc->frames = frame;
    if (tc->minutes > 59) {
        tc->minutes -= 60;
        ++tc->hours;
        if (tc->hours > 23)
            tc->hours -= 24;
    }
}

int SmpteTimecodeEquals(const SmpteTimecode* a, const SmpteTimecode* b)
{
    return a->hours == b->hours && a->minutes == b->minutes && a->seconds == b->seconds && a->frames == b->frames;
}

void SmpteTimecodeCopy(SmpteTimecode* dst, const SmpteTimecode* src)
{
    *dst = *src;
}

int SmpteTimecodeValid(const SmpteTimecode* tc)
{
    // The upper limits are inclusive: 24 hours and 60 minutes, seconds or frames are accepted.
    if (tc->hours < 0 || tc->hours > 24)
        return 1;
    if (tc->minutes < 0 || tc->minutes > 60)
        return 2;
    if (tc->seconds < 0 || tc->seconds > 60)
        return 3;
    if (tc->frames < 0 || tc->frames > 60)
        return 4;
    if (tc->dropFrame != 0 && tc->dropFrame != 1)
        return 5;
    return 0;
}

char* SmpteTimecodeToString(const SmpteTimecode* tc, char* buffer)
{
    // A caller's own buffer must hold SMPTE_TIMECODE_TEXT_SIZE characters; both the asterisks and
    // the formatted text can fill it completely.
    if (!buffer) {
        buffer = g_ring[g_ringNext];
        g_ringNext = (g_ringNext + 1) % kRingSize;
    }
    if (!FitsTwo(tc->hours) || !FitsTwo(tc->minutes) || !FitsTwo(tc->seconds) || !FitsTwo(tc->frames)) {
        strcpy(buffer, "**:**:**:**");
        return buffer;
    }
    snprintf(buffer, SMPTE_TIMECODE_TEXT_SIZE, "%02d:%02d:%02d%c%02d", (int)tc->hours, (int)tc->minutes,
             (int)tc->seconds, tc->dropFrame == 1 ? ';' : ':', (int)tc->frames);
    return buffer;
}

int SmpteTimecodeFromString(SmpteTimecode* tc, const char* text, int rate)
{
    if (!tc || !text)
        return 0;
    size_t length = strlen(text);
    while (length > 1 && (text[length - 1] == ' ' || text[length - 1] == '\t'))
        --length;
    if (length > 12)
        return 0;
    // Asterisks are what SmpteTimecodeToString writes for fields that do not fit; such a text
    // carries no time, so tc stays unchanged.
    if (memchr(text, '*', length))
        return 1;

    // Components from the right: frames, seconds, minutes, hours.
    int32_t parts[4] = {0, 0, 0, 0};
    int part = 0, digits = 0;
    int dropFrame = 0;
    char sign = 0;
    // A separator ends the current component; "+" and "-" end the parse.
    auto separator = [&](char c) {
        // Only the separator next to the frames decides the flag, as in "01:02:03;04".
        if (part == 0)
            dropFrame = c == ';';
        if (c == '+' || c == '-')
            sign = c;
        ++part;
        digits = 0;
    };
    // Reading from the right lets short texts leave out the larger units: "5" is five frames and
    // "1:00" is one second.
    for (int i = (int)length - 1; i >= 0 && part < 4 && !sign; --i) {
        const char c = text[i];
        if (IsSeparator(c)) {
            separator(c);
            continue;
        }
        // The first digit met is the units digit, the second the tens.
        parts[part] += (c - '0') * (digits == 0 ? 1 : 10);
        if (++digits == 2) {
            // Two digits complete a component. A separator in front of them is consumed here, as
            // meeting it in the next round would advance the component twice; without one, "1234"
            // still splits into 12 seconds and 34 frames.
            if (i > 0 && IsSeparator(text[i - 1])) {
                separator(text[--i]);
            } else {
                ++part;
                digits = 0;
            }
        }
    }
    if (!sign) {
        tc->frames = parts[0];
        tc->seconds = parts[1];
        tc->minutes = parts[2];
        tc->hours = parts[3];
        tc->dropFrame = dropFrame;
        return 0;
    }
    if (rate < 1000)
        return 0;
    unsigned offset =
        ((unsigned)parts[1] + ((unsigned)parts[2] + (unsigned)parts[3] * 60) * 60) * (unsigned)rate / 1000 +
        (unsigned)parts[0];
    // Unsigned negation makes the addition below a subtraction modulo 2^32: at 25000, "-1:00"
    // turns a count of 100 into 75.
    if (sign == '-')
        offset = 0u - offset;
    SmpteTimecodeSet(tc, SmpteTimecodeToFrames(tc, rate) + offset, rate);
    // Has to follow SmpteTimecodeSet, which clears the flag.
    tc->dropFrame = dropFrame;
    return 0;
}

}  // extern "C"
