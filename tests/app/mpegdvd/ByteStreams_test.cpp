// Byte streams over files and memory.
#include "MpegDvdTestUtil.h"

#include "BufferStream.h"
#include "FileStream.h"
#include "FileUtil.h"
#include "IFileStream.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qorv;
using mpegdvdtest::pattern;
using mpegdvdtest::TempDir;

TEST(IFileStream, MissingFileReadsNothingAndIsAtItsEnd)
{
    IFileStream s("Z:\\no\\such\\file.vob");
    u8 buf[16];
    EXPECT_FALSE(s.isOpen());
    EXPECT_EQ(0, s.read(buf, 16));
    EXPECT_EQ(0, s.size());
    EXPECT_EQ(-1, s.tell());
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(1, s.seek(10));
    EXPECT_EQ(1, s.close());
    IFileStream nullName(nullptr);
    EXPECT_TRUE(nullName.eof());
}

TEST(IFileStream, ReadsSeeksAndDetectsItsEnd)
{
    TempDir dir("ifs");
    const std::vector<u8> data = pattern(10000);
    ASSERT_EQ(10000, writeFile(dir.file("a.bin"), data.data(), 10000));
    IFileStream s(dir.file("a.bin").c_str());
    ASSERT_TRUE(s.isOpen());
    EXPECT_EQ(10000, s.size());
    EXPECT_EQ(0, s.seek(4096));
    EXPECT_EQ(4096, s.tell());
    EXPECT_FALSE(s.eof());
    std::vector<u8> buf(2048);
    EXPECT_EQ(0, s.seek(10000 - 100));
    EXPECT_EQ(100, s.read(buf.data(), 2048));
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 100, data.end() - 100));
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(0, s.read(buf.data(), 2048));
    EXPECT_NE(0, s.close());
    EXPECT_EQ(1, s.close());
}

TEST(FileStream, EofPeeksWithoutMovingAndEmptyFileIsAtItsEnd)
{
    TempDir dir("fs");
    const std::vector<u8> data = pattern(300);
    ASSERT_EQ(300, writeFile(dir.file("a.bin"), data.data(), 300));
    ASSERT_EQ(0, writeFile(dir.file("empty.bin"), "", 0));

    FileStream s(dir.file("a.bin").c_str());
    ASSERT_TRUE(s.isOpen());
    EXPECT_EQ(300, s.size());
    u8 buf[400];
    EXPECT_EQ(100, s.read(buf, 100));
    EXPECT_FALSE(s.eof());
    EXPECT_FALSE(s.eof());
    EXPECT_EQ(200, s.read(buf + 100, 300));
    EXPECT_TRUE(std::equal(buf, buf + 300, data.begin()));
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(0, s.read(buf, 10));
    EXPECT_EQ(300, s.bytesRead());
    EXPECT_EQ(0, s.close());

    FileStream empty(dir.file("empty.bin").c_str());
    EXPECT_TRUE(empty.eof());
    EXPECT_EQ(0, empty.read(buf, 10));

    FileStream missing(dir.file("missing.bin").c_str());
    EXPECT_FALSE(missing.isOpen());
    EXPECT_TRUE(missing.eof());
    EXPECT_EQ(-1, missing.read(buf, 10));
    EXPECT_EQ(0, missing.size());
    EXPECT_EQ(-1, missing.close());
}

TEST(BufferStream, ReadsInPiecesUntilItsEnd)
{
    const u8 data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    BufferStream s(data, 10);
    u8 buf[4];
    EXPECT_EQ(4, s.read(buf, 4));
    EXPECT_EQ(4, s.read(buf, 4));
    EXPECT_FALSE(s.eof());
    EXPECT_EQ(2, s.read(buf, 4));
    EXPECT_EQ(8, buf[0]);
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(0, s.read(buf, 4));
    BufferStream empty(data, 0);
    EXPECT_TRUE(empty.eof());
    EXPECT_EQ(0, empty.read(buf, 4));
}
