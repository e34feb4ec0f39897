// Byte streams over files and memory.
#include "MpegDvdTestUtil.h"

#include "BufferStream.h"
#include "FileStream.h"
#include "FileUtil.h"
#include "IFileStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

// Reads through the stream's window: pack-sized reads across window ends,
// seeks back inside the window and beyond it, a read larger than the window
// and the end of the file must all give the file's own bytes and positions.
TEST(IFileStream, BufferedReadsAndSeeksGiveTheFilesBytes)
{
    TempDir dir("ifsw");
    const int size = 2 * IFileStream::kWindow + 5000;
    const std::vector<u8> data = pattern(size_t(size));
    ASSERT_EQ(size, writeFile(dir.file("w.bin"), data.data(), size));
    IFileStream s(dir.file("w.bin").c_str());
    ASSERT_TRUE(s.isOpen());
    std::vector<u8> buf(size_t(IFileStream::kWindow) + 4096);
    auto expectRead = [&](s64 at, int count, int expected) {
        SCOPED_TRACE("read of " + std::to_string(count) + " at " + std::to_string(at));
        EXPECT_EQ(at, s.tell());
        ASSERT_EQ(expected, s.read(buf.data(), count));
        EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + expected, data.begin() + at));
        EXPECT_EQ(at + expected, s.tell());
    };
    // Packs up to and across the first window's end (2048 does not divide
    // the window less 1000).
    expectRead(0, 1000, 1000);
    for (s64 at = 1000; at < IFileStream::kWindow + 4096; at += 2048)
        expectRead(at, 2048, 2048);
    // Back inside the window, then far behind it and ahead of it.
    const s64 back = s.tell() - 3000;
    EXPECT_EQ(0, s.seek(back));
    expectRead(back, 2048, 2048);
    EXPECT_EQ(0, s.seek(10));
    expectRead(10, 2048, 2048);
    expectRead(10 + 2048, 2048, 2048);
    // Copy-sized reads: from what the window holds, then past it, then
    // with nothing buffered straight from the file.
    const int direct = IFileStream::kDirectRead;
    for (int i = 0; i < 3; ++i)
        expectRead(10 + 4096 + s64(i) * direct, direct, direct);
    EXPECT_EQ(0, s.seek(IFileStream::kWindow + 7));
    EXPECT_FALSE(s.eof());
    expectRead(IFileStream::kWindow + 7, IFileStream::kWindow + 4096, IFileStream::kWindow + 4096);
    // The rest: fewer bytes than asked, then the end.
    const int rest = size - int(s.tell());
    expectRead(s.tell(), 4096, std::min(rest, 4096));
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(0, s.read(buf.data(), 10));
    EXPECT_EQ(0, s.seek(size - 1));
    EXPECT_FALSE(s.eof());
    expectRead(size - 1, 2048, 1);
    EXPECT_TRUE(s.eof());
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
