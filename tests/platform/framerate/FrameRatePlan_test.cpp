// The frame plan: which output frames each input frame becomes.
#include <gtest/gtest.h>

#include "FrameRatePlan.h"

TEST(FrameRatePlan, RepeatsDropsAndEndsAtTheLength)
{
    struct Case {
        uint32_t rate100;
        uint64_t lengthMs;
        int64_t inputFrame;  // 100 ns
        int inputs;
        int expected;  // output frames, the end padding included
    };
    const Case cases[] = {
        {2500, 10000, 333667, 300, 250},  // 29.97 to 25 fps: drops
        {2997, 0, 400000, 25, 30},        // 25 to 29.97 fps: repeats, no length
        {2500, 2000, 400000, 10, 50},     // input ends early: the last frame stands to the length
        {2500, 1000, 400000, 100, 25},    // input runs long: cut at the length
    };
    for (const Case& c : cases) {
        FrameRatePlan plan(c.rate100, c.lengthMs);
        int total = 0;
        for (int i = 0; i < c.inputs; i++) {
            const int n = plan.FramesUntil((i + 1) * c.inputFrame);
            plan.Advance(n);
            total += n;
        }
        const int pad = plan.FramesToLength();
        plan.Advance(pad);
        EXPECT_EQ(total + pad, c.expected) << c.rate100 << " " << c.lengthMs;
    }
}
