/*
 * Checks the three time formatters against a table of 100-nanosecond times, then checks that
 * FormatTimeHMS hands out the same buffer on each call.
 */
#include <gtest/gtest.h>

#include "MediaTimeFormat.h"

namespace {

const LONGLONG kSecond = 10000000;

}  // namespace

TEST(MediaTimeFormat, TextsOfTimes)
{
    struct Case {
        LONGLONG time;
        double perFrame;
        const char* hms;
        const char* media;
        const char* frames;
    };
    // The last field of frames counts whole frames within the second: 0.52 s / 0.04 s is 13, and
    // 0.52 s at 29.97 frames a second is 15.58, cut to 15.
    const Case cases[] = {
        {0, 0.04, "00:00:00", "00:00:00.00", "00:00:00.00"},
        {15200000, 0.04, "00:00:01", "00:00:01.52", "00:00:01.13"},  // 1.52 s is frame 13
        {15200000, 1.0 / 29.97, "00:00:01", "00:00:01.52", "00:00:01.15"},
        {(3600 + 2 * 60 + 3) * kSecond + 990000, 0.04, "01:02:03", "01:02:03.09", "01:02:03.02"},
        {25 * 3600 * kSecond, 0.04, "25:00:00", "25:00:00.00", "25:00:00.00"},  // hours are not wrapped
        {100LL * 3600 * kSecond, 0.04, "100:00:00", "100:00:00.00", "100:00:00.00"},
        {59 * kSecond + 9999999, 0.04, "00:00:59", "00:00:59.99", "00:00:59.24"},  // truncated, never rounded up
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(FormatTimeHMS(c.time), c.hms) << c.time;
        EXPECT_STREQ(FormatMediaTime(c.time), c.media) << c.time;
        EXPECT_STREQ(FormatMediaTimeFrames(c.time, c.perFrame), c.frames) << c.time;
    }
}

TEST(MediaTimeFormat, OneSharedTextPerFunction)
{
    const char* first = FormatTimeHMS(kSecond);
    const char* second = FormatTimeHMS(2 * kSecond);
    // This compares pointers, not texts: the second call overwrote the first result, so a caller
    // must copy a text it wants to keep.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "00:00:02");
}
