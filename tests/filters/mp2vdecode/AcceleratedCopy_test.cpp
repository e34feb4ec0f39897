// The accelerated copy in each of its branches.
#include <gtest/gtest.h>

#include "AcceleratedCopy.h"
#include "KernelTestSupport.h"

namespace {

TEST(AcceleratedCopy, BranchChoice)
{
    // The offsets in the cases stand for alignments only because both buffers start on an aligned
    // address.
    AlignedBuffer a(512), b(512);
    uint8_t* d = a.data();
    const uint8_t* s = b.data();
    const uint32_t all = CpuMmx | CpuMmxExt | CpuSse | CpuSse2;
    struct Case {
        uint32_t features;
        size_t count;
        int destOffset, srcOffset;
        AcceleratedCopyPath path;
    };
    // Counts sit on both sides of the limits at 64 and 128. Offsets of 8 rule out the 16-byte path
    // but still allow MMX, while one pointer off by 4 or 1 is enough to force the plain copy.
    const Case cases[] = {
        {all, 63, 0, 0, CopyPathPlain},  // below 64 always plain
        {all, 64, 0, 0, CopyPathMmx},
        {all, 127, 0, 0, CopyPathMmx},
        {all, 128, 0, 0, CopyPathSse2},
        {all, 200, 0, 0, CopyPathSse2},
        {all, 200, 8, 8, CopyPathMmx},  // 8- but not 16-byte aligned
        {all, 200, 0, 4, CopyPathPlain},
        {all, 200, 1, 0, CopyPathPlain},
        {CpuMmx | CpuMmxExt | CpuSse, 200, 0, 0, CopyPathSse},
        {CpuMmx, 200, 0, 0, CopyPathMmx},
        {0, 200, 0, 0, CopyPathPlain},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.path, ChooseCopyPath(c.features, d + c.destOffset, s + c.srcOffset, c.count))
            << c.features << " " << c.count << " " << c.destOffset << "/" << c.srcOffset;
}

TEST(AcceleratedCopy, CopiesEverySizeAtEveryAlignmentInEveryBranch)
{
    const uint32_t words[] = {CpuMmx | CpuMmxExt | CpuSse | CpuSse2, CpuMmx | CpuMmxExt | CpuSse, CpuMmx, 0};
    // The furthest write ends at 32 + 15 + 300 = 347, which leaves at least 32 guard bytes before
    // the copy and 53 after it.
    AlignedBuffer src(400), dest(400), want(400);
    TestRandom random(152);
    for (int i = 0; i < 400; ++i)
        src.data()[i] = random.Byte();
    for (uint32_t features : words) {
        // A feature word this processor lacks would run instructions it cannot execute.
        if (!Supports(features))
            continue;
        bool used[4] = {};
        for (size_t count = 0; count <= 300; ++count)
            for (int so = 0; so < 16; ++so)
                for (int dOff = 0; dOff < 16; ++dOff) {
                    // Both buffers get the same fill and want is built with memcpy, so comparing
                    // all 400 bytes also catches writes outside the copied range.
                    memset(dest.data(), 0xA5, 400);
                    memset(want.data(), 0xA5, 400);
                    memcpy(want.data() + 32 + dOff, src.data() + so, count);
                    // Notes the branch chosen for these very arguments, so the checks after the
                    // loops can show that the sweep reached it.
                    used[ChooseCopyPath(features, dest.data() + 32 + dOff, src.data() + so, count)] = true;
                    AcceleratedCopyWith(features, dest.data() + 32 + dOff, src.data() + so, count);
                    ASSERT_EQ(0, memcmp(dest.data(), want.data(), 400))
                        << "features " << features << " count " << count << " offsets " << so << "/" << dOff;
                }
        // With SSE2 present the large aligned copies go there, so the SSE branch is expected only
        // from the word without SSE2.
        if (features & CpuSse2) {
            EXPECT_TRUE(used[CopyPathSse2]);
        } else if (features & CpuSse) {
            EXPECT_TRUE(used[CopyPathSse]);
        }
        if (features & CpuMmx) {
            EXPECT_TRUE(used[CopyPathMmx]);
        }
        EXPECT_TRUE(used[CopyPathPlain]);
    }
    // Floating point still works after the copies.
    volatile double x = 1.5;
    EXPECT_EQ(3.0, x * 2);
}

}  // namespace
