/*
 * Checks that data, size and owns agree after construction, a new Alloc and a failed one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "nBuffer.h"

TEST(nBuffer, AllocGivesZeroedOwnedBytesOfTheExactSize)
{
    nBuffer empty(0);
    EXPECT_NE(empty.data, nullptr);
    EXPECT_EQ(empty.size, 0u);
    EXPECT_TRUE(empty.owns);

    nBuffer buffer(16);
    // Dirties the old bytes first, so the zeros below come from Alloc.
    std::memset(buffer.data, 0xAB, 16);
    ASSERT_TRUE(buffer.Alloc(230400));
    EXPECT_EQ(buffer.size, 230400u);
    EXPECT_TRUE(buffer.owns);
    EXPECT_EQ(static_cast<BYTE*>(buffer), buffer.GetData());
    for (DWORD i = 0; i < buffer.size; i += 997)
        ASSERT_EQ(buffer.data[i], 0);
    EXPECT_EQ(buffer.data[buffer.size - 1], 0);
}

TEST(nBuffer, AllocThatCannotBeHadLeavesAnEmptyBuffer)
{
    nBuffer buffer(8);
    // The earlier 8 bytes are given up too, not kept.
    EXPECT_FALSE(buffer.Alloc(0xFFFFFFF0u));
    EXPECT_EQ(buffer.size, 0u);
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_FALSE(buffer.owns);
}
