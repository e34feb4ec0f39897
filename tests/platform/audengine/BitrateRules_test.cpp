/*
 * Checks that a requested bitrate moves to the nearest one allowed for its sample rate and channel
 * count.
 */
#include <gtest/gtest.h>

#include "BitrateRules.h"

namespace {

TEST(AudEngineBitrates, NearestAllowedTable)
{
    // A tie goes down: 80 lies midway between 64 and 96 and gives 64.
    struct Case {
        int rate, channels, asked, allowed;
    } cases[] = {
        {48000, 2, 224, 224}, {48000, 2, 32, 64},   {48000, 2, 80, 64},   {48000, 2, 85, 96},
        {44100, 1, 224, 192}, {32000, 1, 384, 192}, {44100, 1, 32, 32},   {48000, 2, 500, 384},
        {22050, 2, 224, 160}, {16000, 1, 8, 8},     {24000, 2, 150, 144}, {24000, 2, 136, 128},
    };
    for (const Case& c : cases)
        EXPECT_EQ(audengine::NearestAllowedBitrate(c.rate, c.channels, c.asked), c.allowed)
            << c.rate << " Hz, " << c.channels << " channels, " << c.asked << " kbit/s";
}

}  // namespace
