// Editor time codes and 90 kHz system clock values: every worked example
// as one table of (what, computed, expected).
#include "snipwise/SystemTimeCode.h"
#include "snipwise/TimeCode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using qorv::TimeCode;

namespace {

// %g rounds to six significant digits and drops trailing zeros, so a whole frame count prints as
// "1" while a leftover fraction of a frame would still show. Milliseconds and tag are not part of
// the text.
std::string fields(const TimeCode& t)
{
    char s[64];
    snprintf(s, sizeof s, "%d:%d:%d:%g", t.getHours(), t.getMinutes(), t.getSeconds(), t.getFrames());
    return s;
}

// High word first, both in decimal: "1/0" stands for 2^32 ticks.
std::string clock(const SystemTimeCode& t)
{
    return std::to_string(t.getHigh()) + "/" + std::to_string(t.getLow());
}

struct Example {
    const char* what;
    std::function<std::string()> compute;
    std::string expected;
};

// Each lambda builds its own objects, so rows can be added, moved or removed without touching the
// others.
const Example kExamples[] = {
    {"29.97: 29 + 1 frames carries a second, leaving 1 frame (integer part 29 subtracted)",
     [] {
         // 30 frames reach 29.97, so a second is carried. Subtracting the rate itself would leave
         // 0.03 frames instead of 1.
         TimeCode a(0, 0, 0, 29, 0), b(0, 0, 0, 1, 0);
         a.add(&b, 29.97);
         return fields(a);
     },
     "0:0:1:1"},
    {"25: 00:00:01 and 13 frames is 1,520 ms",
     [] {
         // 13 frames at 25 are 520 ms, on top of 1,000 ms for the second.
         TimeCode t(0, 0, 1, 13, 0);
         t.calculateMS(25);
         return std::to_string(t.getMS());
     },
     "1520"},
    {"25: 1,520 ms is 00:00:01 and 13 frames",
     [] {
         TimeCode t;
         t.setMS(1520);
         t.calculateFromMS(25);
         return fields(t);
     },
     "0:0:1:13"},
    {"29.97: one frame is 34 ms (33.37 rounded up), and 34 ms one frame",
     [] {
         // Rounding down would break the way back: 33 ms * 29.97 / 1000 is 0.99, less than one
         // frame, while 34 ms gives 1.02, which counts as one whole frame.
         TimeCode t(0, 0, 0, 1, 0);
         t.calculateMS(29.97);
         std::string ms = std::to_string(t.getMS());
         TimeCode back;
         back.setMS(t.getMS());
         back.calculateFromMS(29.97);
         return ms + " " + fields(back);
     },
     "34 0:0:0:1"},
    {"create keeps milliseconds 0 until calculateMS",
     [] {
         TimeCode t;
         // A value other than 0 goes in first, so the 0 read after create shows that create resets
         // it. 1:02:03 is 3,723 s, and 4 frames at 25 add 160 ms.
         t.setMS(777);
         t.create(1, 2, 3, 4, 99);
         std::string before = std::to_string(t.getMS());
         t.calculateMS(25);
         return before + " " + std::to_string(t.getMS()) + " tag " + std::to_string(t.getTag());
     },
     "0 3723160 tag 99"},
    {"without a frame rate (nothing analysed yet) frames count 0 ms and the rest stays",
     [] {
         // The 5,000 ms come from the seconds alone. normalize then takes the frames as the total,
         // and without a rate they are worth 0 ms, hence the last 0.
         TimeCode t(0, 0, 5, 3, 0), count(12, 0.0f, 0);
         t.calculateMS(0.0);
         std::string ms = std::to_string(t.getMS()) + " " + std::to_string(count.getMS());
         t.normalize(0.0);
         return ms + " " + std::to_string(t.getMS());
     },
     "5000 0 0"},
    {"normalize takes frames as the total and drops the minutes",
     [] {
         TimeCode t(0, 2, 0, 50, 0);
         t.normalize(25);
         return fields(t);
     },
     "0:0:2:0"},
    {"frames() is the total frame count",
     [] {
         // 62 s * 25 + 10 frames = 1,560.
         TimeCode t(0, 1, 2, 10, 0);
         return std::to_string(t.frames(25));
     },
     "1560"},
    {"a frame count through milliseconds at 25",
     [] {
         TimeCode t(75, 25.0f, 7);
         return fields(t) + " " + std::to_string(t.getMS());
     },
     "0:0:3:0 3000"},
    {"subtract borrows a second and a minute",
     [] {
         TimeCode a(1, 0, 0, 0, 0), b(0, 0, 0, 1, 0);
         a.subtract(&b, 25);
         return fields(a);
     },
     "0:59:59:24"},
    {"isGreater: hours, minutes, seconds, frames; equal is not greater",
     [] {
         // a and c differ just in the last argument, which the comparison ignores. The digits are
         // a > b, b > a and a > c; one minute outranks 59 seconds and 24 frames.
         TimeCode a(0, 1, 0, 0, 0), b(0, 0, 59, 24, 0), c(0, 1, 0, 0, 5);
         return std::to_string(a.isGreater(&b)) + std::to_string(b.isGreater(&a)) + std::to_string(a.isGreater(&c));
     },
     "100"},
    {"getMS of high 1, low 0", [] { return std::to_string(SystemTimeCode(0, 1).getMS()); }, "47721858"},
    {"getMS of 90,000 ticks", [] { return std::to_string(SystemTimeCode(90000, 0).getMS()); }, "1000"},
    {"adding low words 0xFFFFFFFF and 1 carries into the high word",
     [] {
         // The constructor takes the low word first, then the high word.
         SystemTimeCode a(0xFFFFFFFFu, 0), b(1, 0);
         a.add(&b);
         return clock(a);
     },
     "1/0"},
    {"sub of a larger value from a smaller one gives 0",
     [] {
         SystemTimeCode a(100, 0), b(500, 0);
         a.sub(&b);
         return clock(a);
     },
     "0/0"},
    {"diff is the absolute difference either way round",
     [] {
         SystemTimeCode a(100, 0), b(500, 0), d1, d2;
         d1.diff(&a, &b);
         d2.diff(&b, &a);
         return clock(d1) + " " + clock(d2);
     },
     "0/400 0/400"},
    {"the five bytes 21 00 05 BF 21 are one second",
     [] {
         // Marker bits separate the three parts of the value: 3 bits from the first byte (0), 15
         // bits from 00 05 (2) and 15 bits from BF 21 (24,464). 2 * 32,768 + 24,464 = 90,000.
         const unsigned char field[5] = {0x21, 0x00, 0x05, 0xBF, 0x21};
         SystemTimeCode t;
         t.create(field);
         return clock(t);
     },
     "0/90000"},
    {"encode writes what create reads, marker bits set",
     [] {
         // The first byte is the prefix 0x30, the high word's bit as 8, the low word's top two
         // bits (binary 10) as 4, and the marker 1: 0x3D.
         SystemTimeCode t(0x89ABCDEFu, 1), back;
         unsigned char field[5];
         t.encode(field, 0x30);
         back.create(field);
         char s[64];
         snprintf(s, sizeof s, "%02X %d %d %d ", field[0], field[2] & 1, field[4] & 1, field[0] & 1);
         return s + clock(back);
     },
     "3D 1 1 1 1/2309737967"},
    {"createFromMS(1000) is 90,000 ticks whatever the object held",
     [] {
         SystemTimeCode t(12345, 1);
         t.createFromMS(1000);
         return clock(t);
     },
     "0/90000"},
    {"createFromMS from 47,721,859 ms on sets the high word",
     [] {
         SystemTimeCode t;
         // 47,721,859 * 90 = 4,294,967,310, which is 2^32 + 14.
         t.createFromMS(47721859);
         return clock(t);
     },
     "1/14"},
    {"frameDistance: whole frames at the rate",
     [] {
         // The values are 93,599 ticks apart. A frame is 3,600 ticks at 25 and 90 ticks at 1000,
         // and the unfinished last frame is dropped in both cases.
         SystemTimeCode a(90000, 0), b(90000 + 3600 * 25 + 3599, 0);
         return std::to_string(a.frameDistance(&b, 25)) + " " + std::to_string(a.frameDistance(&b, 1000));
     },
     "25 1039"},
};

}  // namespace

TEST(TimeCode, WorkedExamples)
{
    // EXPECT_EQ lets the loop go on after a failure, so one run reports each failing row by its
    // description.
    for (const Example& e : kExamples)
        EXPECT_EQ(e.compute(), e.expected) << e.what;
}
