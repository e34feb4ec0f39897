// The 64-bit file layer: positions beyond 4 GiB, the end-of-file flag and
// the open modes.
#include "snipwise/HugeFile.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

#include <string.h>

using swtest::ScratchFile;

// Writes 16 bytes just below 5 GiB and reads them back through a second object. The offsets lie
// above 4 GiB on purpose: cut to 32 bits, the marker position would become 1 GiB - 16 and the
// checks would fail.
TEST(HugeFile, SparseFileBeyondFourGiB)
{
    ScratchFile scratch("sparse.bin");
    const __int64 fiveGiB = 5LL << 30;
    const __int64 marker = fiveGiB - 16;
    {
        hugefile f;
        ASSERT_TRUE(f.open(scratch.c_str(), hugefile::ModeCreate));
        EXPECT_EQ(f.seek(marker), marker);
        // This is the one write of the test. The size of 5 GiB comes from the seek before it, not
        // from data written up to there.
        ASSERT_EQ(f.write("0123456789ABCDEF", 16), 16);
        EXPECT_EQ(f.tell(), fiveGiB);
        EXPECT_EQ(f.size(), fiveGiB);
        EXPECT_TRUE(f.close());
        EXPECT_FALSE(f.isOpen());
    }
    hugefile f;
    ASSERT_TRUE(f.open(scratch.c_str(), hugefile::ModeRead));
    EXPECT_FALSE(f.isEOF());
    EXPECT_EQ(f.size(), fiveGiB);
    // A hole reads as zeros, 4.5 GiB in.
    const __int64 hole = (9LL << 29);
    EXPECT_EQ(f.seek(hole), hole);
    // Filled with ones, so that a read which leaves the buffer untouched cannot pass for a hole
    // full of zeros.
    unsigned char zeros[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(f.read(zeros, 8), 8);
    EXPECT_EQ(memcmp(zeros, "\0\0\0\0\0\0\0\0", 8), 0);
    EXPECT_EQ(f.tell(), hole + 8);
    // Relative moves keep the full 64-bit position.
    EXPECT_EQ(f.skip(marker - hole - 8 + 4), marker + 4);
    // The skip ended 4 bytes into the marker, so 12 of the 100 bytes asked for are left, starting
    // at '4'.
    char text[100];
    EXPECT_EQ(f.read(text, 100), 12);
    EXPECT_EQ(memcmp(text, "456789ABCDEF", 12), 0);
    EXPECT_TRUE(f.isEOF());
    EXPECT_EQ(f.tell(), fiveGiB);
    EXPECT_FALSE(f.readByte(text));
    // Back over the marker: a backward skip clears the flag.
    EXPECT_EQ(f.skip(-16), marker);
    EXPECT_FALSE(f.isEOF());
    EXPECT_TRUE(f.readByte(text));
    EXPECT_EQ(text[0], '0');
}

TEST(HugeFile, EndOfFileFlag)
{
    ScratchFile empty("empty.bin");
    empty.write(nullptr, 0);
    hugefile f;
    ASSERT_TRUE(f.open(empty.c_str(), hugefile::ModeRead));
    EXPECT_TRUE(f.isEOF()) << "an empty file is at its end at once";
    char c;
    EXPECT_EQ(f.readUntil(&c, 1, '\n'), 0u);
    // The same object is opened again on another file, and the flag set by the empty one must not
    // carry over.
    f.close();

    ScratchFile data("hundred.bin");
    std::vector<unsigned char> bytes(100);
    for (int i = 0; i < 100; ++i)
        bytes[i] = (unsigned char)i;
    data.write(bytes);
    ASSERT_TRUE(f.open(data.c_str(), hugefile::ModeRead));
    EXPECT_FALSE(f.isEOF());
    EXPECT_EQ(f.seek(60), 60);
    unsigned char buffer[100];
    EXPECT_EQ(f.read(buffer, 100), 40) << "a short read returns what was left";
    EXPECT_EQ(buffer[0], 60);
    EXPECT_TRUE(f.isEOF());
    // Moves from 100 to 110, beyond the data. The skip back by 50 therefore ends at 60; had the
    // position been held at 100, it would end at 50.
    f.skip(10);
    EXPECT_TRUE(f.isEOF()) << "a forward skip keeps the flag";
    f.skip(-50);
    EXPECT_FALSE(f.isEOF());
    EXPECT_EQ(f.tell(), 60);
    // A move before the start fails and sets the flag.
    EXPECT_EQ(f.seek(-1), 0xFFFFFFFF);
    // The failure value compares as 4,294,967,295 in 64 bits, not as -1. The position stays at 60,
    // where the last successful move left it.
    EXPECT_TRUE(f.isEOF());
    EXPECT_EQ(f.tell(), 60);
    EXPECT_EQ(f.seek(0), 0);
    EXPECT_FALSE(f.isEOF());
}

TEST(HugeFile, ReadUntilDelimiter)
{
    ScratchFile lines("lines.txt");
    const char text[] = "1:2:3\nlast";
    lines.write(reinterpret_cast<const unsigned char*>(text), strlen(text));
    hugefile f;
    ASSERT_TRUE(f.open(lines.c_str(), hugefile::ModeRead));
    char buffer[32];
    EXPECT_EQ(f.readUntil(buffer, sizeof buffer, '\n'), 6u);
    EXPECT_EQ(std::string(buffer, 6), "1:2:3\n");
    // After the first line "last" remains. The limit of 2 takes "la", and the next call stops at
    // the end of the file with "st", without having met a delimiter.
    EXPECT_EQ(f.readUntil(buffer, 2, '\n'), 2u) << "at most max bytes";
    EXPECT_EQ(f.readUntil(buffer, sizeof buffer, '\n'), 2u);
    EXPECT_EQ(std::string(buffer, 2), "st");
    EXPECT_TRUE(f.isEOF());
    EXPECT_EQ(f.readUntil(buffer, sizeof buffer, '\n'), 0u);
}

TEST(HugeFile, OpenModes)
{
    ScratchFile scratch("modes.bin");
    hugefile f;
    // The scratch object has made a name but no file yet, so this open has nothing to find.
    EXPECT_FALSE(f.open(scratch.c_str(), hugefile::ModeRead)) << "mode 1 needs an existing file";
    EXPECT_FALSE(f.isOpen());
    ASSERT_TRUE(f.open(scratch.c_str(), hugefile::ModeCreate));
    EXPECT_EQ(f.write("abc", 3), 3);
    f.close();
    ASSERT_TRUE(f.open(scratch.c_str(), hugefile::ModeAppend));
    EXPECT_EQ(f.tell(), 3);
    EXPECT_EQ(f.write("de", 2), 2);
    f.close();
    // Read and write on one file: what was written is read back.
    ASSERT_TRUE(f.open(scratch.c_str(), hugefile::ModeReadWrite));
    char buffer[8] = {};
    EXPECT_EQ(f.read(buffer, 2), 2);
    // Follows the read with no seek between them, so it starts at offset 2 and replaces "cd" in
    // "abcde".
    EXPECT_EQ(f.write("XY", 2), 2);
    f.seek(0);
    EXPECT_EQ(f.read(buffer, 8), 5);
    EXPECT_EQ(std::string(buffer, 5), "abXYe");
    f.close();
    ASSERT_TRUE(f.open(scratch.c_str(), hugefile::ModeCreate));
    EXPECT_EQ(f.size(), 0) << "mode 2 truncates";
    f.close();
    EXPECT_EQ(f.read(buffer, 1), 0) << "a closed file reads nothing";
}

// Follows the reported size through appending, a gap, an overwrite and gathered writes: 3, then 10
// + 2 = 12, still 12 after one byte at offset 0, then 12 + 3 = 15. A write changes the size when
// it ends beyond the old end, and a seek alone does not count.
TEST(HugeFile, SizeFollowsOwnWritesWithoutAskingTheSystem)
{
    ScratchFile scratch("grow.bin");
    {
        hugefile f;
        ASSERT_TRUE(f.open(scratch.c_str(), hugefile::ModeCreate));
        EXPECT_EQ(f.write("abc", 3), 3);
        EXPECT_EQ(f.size(), 3);
        f.seek(10);  // a write past the end grows the file to its end
        EXPECT_EQ(f.write("de", 2), 2);
        EXPECT_EQ(f.size(), 12);
        f.seek(0);  // overwriting inside keeps the length
        EXPECT_EQ(f.write("X", 1), 1);
        EXPECT_EQ(f.size(), 12);
        f.setWriteBehind(true);
        f.seek(12);
        EXPECT_EQ(f.write("fgh", 3), 3);
        EXPECT_EQ(f.size(), 15) << "gathered bytes count once they go out";
        f.close();
    }
    hugefile again;
    // Opened afresh, the object knows nothing of the earlier writes, so 15 here shows that the
    // gathered bytes reached the file by the time it was closed.
    ASSERT_TRUE(again.open(scratch.c_str(), hugefile::ModeRead));
    EXPECT_EQ(again.size(), 15);
}
