// The ring buffer's wrap and the times of engine reads over received spans.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "AudioRingBuffer.h"
#include "SampleTimes.h"

namespace {

TEST(AudioRingBuffer, WrapsWithoutLosingBytes)
{
    AudioRingBuffer ring(10);
    std::vector<uint8_t> in(7), out(7);
    std::iota(in.begin(), in.end(), 1);
    // Seven bytes in a ring of ten make the start move on by 7 each round: 0, 7, 4, 1, 8. The
    // second, third and fifth rounds therefore run across the end.
    for (int round = 0; round < 5; ++round) {
        ring.Write(in.data(), 7);
        EXPECT_EQ(ring.Filled(), 7);
        // Filled and free add up to the full 10, so no byte is held back to tell a full ring from
        // an empty one.
        EXPECT_EQ(ring.Free(), 3);
        ring.Read(out.data(), 7);
        EXPECT_EQ(out, in) << "round " << round;
        EXPECT_EQ(ring.Filled(), 0);
    }
    // Filled to the brim across the end.
    std::vector<uint8_t> full(10), back(10);
    std::iota(full.begin(), full.end(), 20);
    ring.Write(full.data(), 10);
    ring.Read(back.data(), 4);
    ring.Read(back.data() + 4, 6);
    EXPECT_EQ(back, full);
}

TEST(SampleTimes, ReadAcrossTwoSpans)
{
    SampleTimeQueues q;
    q.AddInput(4000, 0, 1000000);
    q.AddInput(4000, 1000000, 2000000);
    // The read takes the first span whole and 608 bytes of the second. 608 of 4000 bytes is 152000
    // of its 1000000 units, so 3392 bytes starting at 1152000 remain queued.
    q.AccountRead(4608);
    OutputTimeStamp stamp;
    ASSERT_TRUE(q.TakeOutput(&stamp));
    EXPECT_EQ(stamp.start, 0);
    EXPECT_EQ(stamp.stop, 1152000);
    ASSERT_EQ(q.InputSpans().size(), 1u);
    EXPECT_EQ(q.InputSpans()[0].bytes, 3392);
    EXPECT_EQ(q.InputSpans()[0].start, 1152000);
    EXPECT_EQ(q.InputSpans()[0].stop, 2000000);

    // The rest exactly: nothing is put back.
    q.AccountRead(3392);
    ASSERT_TRUE(q.TakeOutput(&stamp));
    EXPECT_EQ(stamp.start, 1152000);
    EXPECT_EQ(stamp.stop, 2000000);
    EXPECT_FALSE(q.HasInput());
    EXPECT_FALSE(q.TakeOutput(&stamp));
}

TEST(SampleTimes, ReadBeyondTheQueuedSpansEndsAtZero)
{
    SampleTimeQueues q;
    q.AddInput(1000, 500, 1500);
    // Only 1000 of the 4608 bytes have a span. The start still comes from it, but no span covers
    // the end.
    q.AccountRead(4608);
    OutputTimeStamp stamp;
    ASSERT_TRUE(q.TakeOutput(&stamp));
    EXPECT_EQ(stamp.start, 500);
    EXPECT_EQ(stamp.stop, 0);
    EXPECT_FALSE(q.HasInput());
}

}  // namespace
