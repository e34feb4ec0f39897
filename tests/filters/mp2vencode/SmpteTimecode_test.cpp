/*
 * Checks the time code functions through their printed form and, where the drop flag matters,
 * through a byte comparison of the whole struct. Cases sit in tables that start from a given time
 * code, run one call and compare the outcome. Rates are in thousandths of a frame per second, so
 * 25000 is 25 frames and 29970 is the drop-frame rate.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "SmpteTimecode.h"

namespace {

SmpteTimecode Tc(int h, int m, int s, int f, int drop = 0)
{
    return SmpteTimecode{h, m, s, f, drop};
}

// The returned string copies the characters before the local buffer goes out of scope.
std::string Text(const SmpteTimecode& tc)
{
    char buffer[SMPTE_TIMECODE_TEXT_SIZE];
    return SmpteTimecodeToString(&tc, buffer);
}

// At 29970 the frame after 00:00:59:29 is 00:01:00:02, since numbers 00 and 01 are skipped at each
// minute except every tenth. The 00:09:59:29 row covers that exception, and the 30000 row shows
// that a plain 30 frame rate skips nothing. The last frame of a day wraps to zero.
TEST(SmpteTimecode, AddFrame)
{
    const struct {
        SmpteTimecode from;
        int rate;
        const char* to;
    } cases[] = {
        {Tc(0, 0, 0, 24), 25000, "00:00:01:00"},  {Tc(23, 59, 59, 24), 25000, "00:00:00:00"},
        {Tc(0, 0, 59, 29), 29970, "00:01:00:02"}, {Tc(0, 9, 59, 29), 29970, "00:10:00:00"},
        {Tc(0, 0, 0, 28), 29970, "00:00:00:29"},  {Tc(0, 0, 59, 29), 30000, "00:01:00:00"},
    };
    for (const auto& c : cases) {
        SmpteTimecode tc = c.from;
        SmpteTimecodeAddFrame(&tc, c.rate);
        EXPECT_EQ(c.to, Text(tc)) << Text(c.from) << " at " << c.rate;
    }
}

TEST(SmpteTimecode, FramesBothWays)
{
    const SmpteTimecode hour = Tc(1, 0, 0, 0);
    EXPECT_EQ(90000u, SmpteTimecodeToFrames(&hour, 25000));
    // 30 * 3600 gives 108000 numbers, less 2 for each of the 54 minutes that skip: 107892.
    EXPECT_EQ(107892u, SmpteTimecodeToFrames(&hour, 29970));
    // Starts with every field and the drop flag set, so a field that Set leaves alone shows up.
    // The colon before the frames in the next text also proves the flag was cleared.
    SmpteTimecode tc = Tc(9, 9, 9, 9, 1);
    SmpteTimecodeSet(&tc, 90000, 25000);
    EXPECT_EQ("01:00:00:00", Text(tc));
    SmpteTimecodeSet(&tc, 107892, 29970);
    EXPECT_EQ("01:02:00:12", Text(tc));
    SmpteTimecode* made = SmpteTimecodeInit(26, 25000);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ("00:00:01:01", Text(*made));
    // The caller owns what SmpteTimecodeInit returns and releases it with free.
    free(made);
}

TEST(SmpteTimecode, RateBelow1000LeavesTheTimeCode)
{
    SmpteTimecode tc = Tc(1, 2, 3, 4);
    SmpteTimecodeSet(&tc, 1000, 999);
    EXPECT_EQ("01:02:03:04", Text(tc));
    EXPECT_EQ(0, SmpteTimecodeFromString(&tc, "+25", 0));
    EXPECT_EQ("01:02:03:04", Text(tc));
    SmpteTimecode* made = SmpteTimecodeInit(50, 0);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ("00:00:00:00", Text(*made));
    free(made);
}

// The text holds eleven characters and a terminating zero. "-5:00:00:00" just fits, while 100
// hours or -10 frames would need twelve characters and give asterisks instead.
TEST(SmpteTimecode, TextNeverOverflowsTwelveBytes)
{
    const struct {
        SmpteTimecode tc;
        const char* text;
    } cases[] = {
        {Tc(10, 20, 30, 15), "10:20:30:15"}, {Tc(10, 20, 30, 15, 1), "10:20:30;15"},
        {Tc(100, 0, 0, 0), "**:**:**:**"},   {Tc(0, 100, 0, 0), "**:**:**:**"},
        {Tc(0, 0, 0, -10), "**:**:**:**"},   {Tc(0, 0, 2147483647, 0), "**:**:**:**"},
        {Tc(-5, 0, 0, 0), "-5:00:00:00"},
    };
    for (const auto& c : cases) {
        char guarded[SMPTE_TIMECODE_TEXT_SIZE + 4];
        memset(guarded, '#', sizeof guarded);
        SmpteTimecodeToString(&c.tc, guarded);
        EXPECT_STREQ(c.text, guarded);
        for (size_t i = SMPTE_TIMECODE_TEXT_SIZE; i < sizeof guarded; ++i)
            EXPECT_EQ('#', guarded[i]);
    }
    // Ten buffers in turn.
    const SmpteTimecode one = Tc(1, 1, 1, 1);
    char* first = SmpteTimecodeToString(&one, nullptr);
    for (int i = 0; i < 9; ++i)
        EXPECT_NE(first, SmpteTimecodeToString(&one, nullptr));
    // The eleventh call gets the first buffer again, so a pointer obtained with a null buffer
    // keeps its text for nine further calls.
    EXPECT_EQ(first, SmpteTimecodeToString(&one, nullptr));
}

// Fields fill from the right: "10:05" is 10 seconds and 5 frames, with hours and minutes cleared.
// A leading sign moves the present time code, so "+25" adds one second at 25000. Five fields
// return 0 and asterisks return 1, but both leave the time code as it was.
TEST(SmpteTimecode, FromString)
{
    const struct {
        const char* text;
        SmpteTimecode start;
        int result;
        SmpteTimecode want;
    } cases[] = {
        {"01:02:03;04", Tc(9, 9, 9, 9), 0, Tc(1, 2, 3, 4, 1)},
        {"1:2:3:4", Tc(0, 0, 0, 0), 0, Tc(1, 2, 3, 4)},
        {"01020304", Tc(0, 0, 0, 0), 0, Tc(1, 2, 3, 4)},
        {"10:05", Tc(9, 9, 9, 9), 0, Tc(0, 0, 10, 5)},
        {"5", Tc(9, 9, 9, 9), 0, Tc(0, 0, 0, 5)},
        {"", Tc(9, 9, 9, 9, 1), 0, Tc(0, 0, 0, 0)},
        {"01:02:03:04  \t", Tc(0, 0, 0, 0), 0, Tc(1, 2, 3, 4)},
        {"+25", Tc(0, 0, 0, 0), 0, Tc(0, 0, 1, 0)},
        {"-1:00", Tc(0, 0, 1, 0), 0, Tc(0, 0, 0, 0)},
        {"01:02:03:04:05", Tc(7, 7, 7, 7), 0, Tc(7, 7, 7, 7)},
        {"**:**:**:**", Tc(7, 7, 7, 7), 1, Tc(7, 7, 7, 7)},
    };
    for (const auto& c : cases) {
        SmpteTimecode tc = c.start;
        EXPECT_EQ(c.result, SmpteTimecodeFromString(&tc, c.text, 25000)) << c.text;
        // Compares the bytes because SmpteTimecodeEquals ignores the drop flag.
        EXPECT_EQ(0, memcmp(&c.want, &tc, sizeof tc)) << c.text << " gave " << Text(tc) << " drop " << tc.dropFrame;
    }
}

TEST(SmpteTimecode, EqualsCopyValid)
{
    const SmpteTimecode a = Tc(1, 0, 0, 0), b = Tc(1, 0, 0, 0, 1), c = Tc(1, 0, 0, 1);
    EXPECT_EQ(1, SmpteTimecodeEquals(&a, &b));
    EXPECT_EQ(0, SmpteTimecodeEquals(&a, &c));
    SmpteTimecode copy = {};
    SmpteTimecodeCopy(&copy, &b);
    EXPECT_EQ(0, memcmp(&copy, &b, sizeof b));
    // The result numbers the first bad field: 1 hours, 2 minutes, 3 seconds, 4 frames, 5 drop
    // flag. The upper limits are inclusive, so 24:60:60:60 still passes.
    const struct {
        SmpteTimecode tc;
        int result;
    } cases[] = {{Tc(24, 60, 60, 60), 0}, {Tc(25, 0, 0, 0), 1}, {Tc(0, 0, 0, 0, 2), 5},
                 {Tc(0, -1, 0, 0), 2},    {Tc(0, 0, 61, 0), 3}, {Tc(0, 0, 0, 61), 4}};
    for (const auto& v : cases)
        EXPECT_EQ(v.result, SmpteTimecodeValid(&v.tc)) << Text(v.tc);
}

}  // namespace
