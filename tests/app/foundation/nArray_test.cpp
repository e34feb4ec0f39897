/*
 * Checks nArray through the block size it allocates, the values in new elements and the order
 * after inserts and removals. Strings and file paths serve as elements because they break if the
 * block is moved as plain bytes or freed too early. MemCopy is tested at the end between guard
 * bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nArray.h"
#include "nFilePath.h"

TEST(nArray, GrowthFollowsTheStepRule)
{
    nArray<int, int> a;
    a.SetSize(1);
    EXPECT_EQ(a.GetAllocatedSize(), 1);  // exactly the first size
    a.Add(2);
    EXPECT_EQ(a.GetAllocatedSize(), 5);  // step 4 (size / 8 clamped to 4)

    struct Case {
        int size;
        int step;
    };
    // The step is an eighth of the size, held between 4 and 1024: 100 gives 12, 10000 would give
    // 1250 and gets 1024, 8 would give 1 and gets 4.
    for (Case c : {Case{100, 12}, Case{10000, 1024}, Case{8, 4}}) {
        nArray<int, int> b;
        b.SetSize(c.size);
        b.Add(0);
        EXPECT_EQ(b.GetAllocatedSize(), c.size + c.step) << c.size;
    }

    nArray<int, int> fixed;
    fixed.SetSize(3, 50);  // a stored growth step wins
    fixed.Add(1);
    EXPECT_EQ(fixed.GetAllocatedSize(), 53);
    // One stored step is enough here: 53 + 50 = 103 covers the 100 asked for.
    fixed.SetSize(100);  // a jump past the step takes the new size
    EXPECT_EQ(fixed.GetAllocatedSize(), 103);
    fixed.SetSize(1);  // never shrinks the block
    EXPECT_EQ(fixed.GetAllocatedSize(), 103);
    fixed.RemoveAll();
    EXPECT_EQ(fixed.GetAllocatedSize(), 0);
    EXPECT_EQ(fixed.GetData(), nullptr);
}

TEST(nArray, NewScalarsAreZeroAndNegativeIndexesCountAsZero)
{
    nArray<int, int> a;
    a.SetSize(3);
    a[1] = 7;
    // The block does not shrink, so the 7 is still in memory until growing clears it.
    a.SetSize(1);
    a.SetSize(40);  // regrown elements start at zero again
    for (int i = 1; i < 40; ++i)
        ASSERT_EQ(a[i], 0) << i;

    nArray<int, int> b;
    b.SetAtGrow(-3, 9);
    ASSERT_EQ(b.GetSize(), 1);
    EXPECT_EQ(b[0], 9);
    b.SetAtGrow(4, 5);
    EXPECT_EQ(b.GetSize(), 5);
    EXPECT_EQ(b[3], 0);
    EXPECT_EQ(b[4], 5);
}

TEST(nArray, InsertRemoveAndAppendKeepOrder)
{
    nArray<std::string> a;
    a.Add("b");
    a.Add("d");
    a.InsertAt(0, "a");
    a.InsertAt(2, "c", 2);
    // The size was 5, so elements 5 and 6 are made empty and "z" lands at 7.
    a.InsertAt(7, "z");  // beyond the end: grows first
    const char* expected[] = {"a", "b", "c", "c", "d", "", "", "z"};
    ASSERT_EQ(a.GetSize(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(a[i], expected[i]) << i;

    a.RemoveAt(2, 2);
    a.RemoveAt(3, 100);  // the count is cut at the end
    a.RemoveAt(-1);      // out of range: nothing
    ASSERT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a[2], "d");

    // Returns the old size, which is the index of the first appended element.
    EXPECT_EQ(a.Append(a), 3);  // appending itself doubles it
    ASSERT_EQ(a.GetSize(), 6);
    EXPECT_EQ(a[3], "a");
    EXPECT_EQ(a[5], "d");
}

TEST(nArray, AddingAnOwnElementWhileGrowingCopiesIt)
{
    nArray<std::string> a;
    // A hundred characters are too long to sit inside the string object, so a copy taken after the
    // old block was freed would read lost memory.
    a.Add(std::string(100, 'x'));
    for (int i = 0; i < 50; ++i)
        a.Add(a[0]);  // the block moves while the argument refers into it
    for (int i = 0; i < a.GetSize(); ++i)
        ASSERT_EQ(a[i], std::string(100, 'x')) << i;
}

TEST(nArray, SelfReferringElementsStayValidWhenTheBlockMoves)
{
    nArray<nFilePath> paths;
    for (int i = 0; i < 30; ++i) {
        std::string text = "C:\\folder\\file" + std::to_string(i) + ".mpg";
        paths.Add(nFilePath(text.c_str()));
    }
    paths.InsertAt(3, nFilePath("D:\\x.avi"));
    paths.RemoveAt(0);
    for (int i = 0; i < paths.GetSize(); ++i) {
        // Name and Extension point into the path's own buffer and must follow it to each new
        // place.
        const nFilePath& p = paths[i];
        const char* text = p;
        ASSERT_GE(p.Name, text) << i;
        ASSERT_LT(p.Name, text + nFilePath::BufferSize) << i;
        ASSERT_STREQ(p.Extension, std::strrchr(text, '.')) << i;
    }
    EXPECT_STREQ(paths[2].Name, "x.avi");
}

TEST(MemCopy, CopiesEveryLengthExactly)
{
    unsigned char source[19], target[21];
    for (int i = 0; i < 19; ++i)
        source[i] = static_cast<unsigned char>(i + 1);
    for (int n = 0; n <= 19; ++n) {
        std::memset(target, 0xEE, sizeof(target));
        // Starting at 1 leaves a guard byte on each side; with n = 19 the last one is target[20].
        MemCopy(target + 1, source, n);  // unaligned destination
        EXPECT_EQ(target[0], 0xEE);
        EXPECT_EQ(std::memcmp(target + 1, source, n), 0) << n;
        EXPECT_EQ(target[1 + n], 0xEE) << n;
    }
}
