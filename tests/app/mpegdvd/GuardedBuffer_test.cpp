// The guard-page buffer that the parser tests rely on.
#include "support/GuardedBuffer.h"

#include <gtest/gtest.h>

// Checks that the data ends exactly where the inaccessible page begins, for sizes below, at and
// above 4096, so that reading one byte too far faults at once.
TEST(GuardedBuffer, LastByteSitsBeforeAnInaccessiblePage)
{
    for (size_t size : {size_t(0), size_t(1), size_t(2048), size_t(4096), size_t(5000)}) {
        SCOPED_TRACE(size);
        const unsigned char bytes[3] = {1, 2, 3};
        mvxtest::GuardedBuffer b(size);
        EXPECT_EQ(size, b.size());
        EXPECT_EQ(static_cast<const void*>(b.data() + size), b.guard());
        EXPECT_TRUE(b.guardIsInaccessible());
        // Size 0 has no byte to write, and size - 1 would wrap around.
        if (size) {
            b.data()[0] = 9;
            b.data()[size - 1] = 9;
        }
        mvxtest::GuardedBuffer copy(bytes, 3);
        EXPECT_EQ(3, copy.data()[2]);
        EXPECT_TRUE(copy.guardIsInaccessible());
    }
}
