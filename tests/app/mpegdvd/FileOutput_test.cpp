// File output: the write-only file, VOB part sets and the whole-file helpers.
#include "MpegDvdTestUtil.h"

#include "FileUtil.h"
#include "FileWriter.h"
#include "SplitWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace qorv;
using mpegdvdtest::fileExists;
using mpegdvdtest::fileSize;
using mpegdvdtest::pattern;
using mpegdvdtest::TempDir;

namespace {

// Tests that write known patterns through the file writers and helpers, then read the files back
// and compare them byte by byte. For part sets the parts are joined in the order of their names,
// so lost, repeated or misplaced bytes show up. Writers are closed or leave their scope before
// their files are measured, and every test works in its own temporary directory.
std::vector<u8> readBack(const std::string& path)
{
    return mvxtest::readWholeFile(path);
}

}  // namespace

TEST(SplitWriter, SplitsAtTheLimitAsItsCasesSay)
{
    struct Case {
        const char* name;
        long long limit;
        int names;
        std::vector<int> writes;
        std::vector<long long> sizes;  // -1: not created
    };
    // A write that crosses the limit is divided once: it fills the current part and the whole
    // remainder goes into the next. With 1000 bytes present, a write of 10000 puts 3096 into the
    // first part and 6904 into the second, beyond the limit, and the next 100 bytes open the
    // third. The last part takes everything that is left.
    const Case cases[] = {
        {"three writes of one pack", 4096, 3, {2048, 2048, 2048}, {4096, 2048, -1}},
        {"one long write", 4096, 2, {10000}, {4096, 5904}},
        {"single part takes all", 4096, 1, {10000}, {10000}},
        {"limit 0 never splits", 0, 2, {3000, 5000}, {8000, -1}},
        {"remainder beyond limit goes wholly on", 4096, 3, {1000, 10000, 100}, {4096, 6904, 100}},
        {"exact fill opens no next part", 4096, 2, {4096}, {4096, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("split");
        std::vector<std::string> names;
        for (int i = 0; i < c.names; ++i)
            names.push_back(dir.file("VTS_01_" + std::to_string(i + 1) + ".VOB"));
        std::vector<u8> all;
        {
            SplitWriter w(names, c.limit, true);
            size_t total = 0;
            for (int n : c.writes)
                total += size_t(n);
            // One pattern spans all the writes, so the joined parts can be compared with it
            // whatever the division.
            all = pattern(total);
            size_t at = 0;
            for (int n : c.writes) {
                // The result counts the bytes over both parts when a write is divided.
                EXPECT_EQ(n, w.write(all.data() + at, n));
                at += size_t(n);
            }
            EXPECT_EQ(total, w.total());
            EXPECT_TRUE(w.good());
            EXPECT_EQ(0, w.close());
            EXPECT_EQ(0, w.write(all.data(), 10));
        }
        std::vector<u8> joined;
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(c.sizes[i], fileSize(names[i])) << names[i];
            // A part that was never created must add nothing here.
            const std::vector<u8> part = readBack(names[i]);
            joined.insert(joined.end(), part.begin(), part.end());
        }
        EXPECT_TRUE(joined == all);
    }
    EXPECT_EQ(1073739776LL, SplitWriter::kTitleVobLimit);
    // The largest whole number of 2048-byte packs below 1 GiB: 524288 packs would be exactly 1
    // GiB.
    EXPECT_EQ(524287LL * 2048, SplitWriter::kTitleVobLimit);
}

TEST(SplitWriter, WriteAtPatchesThePartThatHoldsTheOffsetAndKeepsTheEnd)
{
    TempDir dir("splitat");
    const std::vector<std::string> names = {dir.file("a.vob"), dir.file("b.vob"), dir.file("c.vob")};
    const std::vector<u8> data = pattern(10000);
    SplitWriter w(names, 4096, true);
    // Leaves 4096 bytes in a and 1904 in b, so b is the current part.
    EXPECT_EQ(6000, w.write(data.data(), 6000));
    EXPECT_TRUE(w.writeAt(10, "AB", 2));      // in a, behind the current part
    EXPECT_TRUE(w.writeAt(4096 + 5, "CD", 2));  // in b, the current part
    // Offset 4095 is the last byte of a and 4096 the first of b. A patch must lie within one part,
    // so it is refused whole and good turns false.
    EXPECT_FALSE(w.writeAt(4095, "EF", 2)) << "across the end of a";
    EXPECT_FALSE(w.good());
    // Had a patch left the file position moved, these bytes would land in the wrong place. They
    // add 2192 to fill b and put 1808 into c, even though good is already false.
    EXPECT_EQ(4000, w.write(data.data() + 6000, 4000));  // goes on at the stream's end
    EXPECT_EQ(0, w.close());
    std::vector<u8> expected = data;
    expected[10] = 'A', expected[11] = 'B', expected[4101] = 'C', expected[4102] = 'D';
    std::vector<u8> joined;
    for (const std::string& n : names) {
        const std::vector<u8> part = readBack(n);
        joined.insert(joined.end(), part.begin(), part.end());
    }
    EXPECT_EQ(4096, fileSize(names[0]));
    EXPECT_TRUE(joined == expected);
}

TEST(SplitWriter, APartThatCannotBeCreatedIsReported)
{
    TempDir dir("splitbad");
    const std::vector<u8> data = pattern(6000);
    SplitWriter w({dir.file("a.vob"), dir.file("no\\such\\b.vob")}, 4096, true);
    // The missing directory does not show yet, as the second part is created only when bytes reach
    // it.
    EXPECT_TRUE(w.good());
    EXPECT_EQ(4096, w.write(data.data(), 6000));  // the 1904 bytes of b are lost
    EXPECT_FALSE(w.good());
    // The total counts the bytes handed in, 6000, not the 4096 that were stored.
    EXPECT_EQ(6000u, w.total());
    SplitWriter none({}, 4096, true);
    EXPECT_FALSE(none.good());
    EXPECT_EQ(0, none.write(data.data(), 10));
}

TEST(FileWriter, OpenModesPositionsAndAFailedOpen)
{
    TempDir dir("fw");
    const std::string f = dir.file("x.ifo");
    const std::vector<u8> data = pattern(5000);
    {
        FileWriter w(f.c_str(), true);
        ASSERT_TRUE(w.good());
        EXPECT_EQ(5000, w.write(data.data(), 5000));
        EXPECT_EQ(5000, w.tell());
        EXPECT_EQ(5000, w.size());
        // The end is judged by position against size, so a writer is at its end right after
        // writing.
        EXPECT_TRUE(w.eof());
        EXPECT_EQ(0, w.seek(2048));
        EXPECT_FALSE(w.eof());
    }
    {
        // Opened without create: kept and written over from its start.
        FileWriter w(f.c_str(), false);
        EXPECT_EQ(3, w.write("abc", 3));
        EXPECT_NE(0, w.flush());
        EXPECT_EQ(1, w.close());
        EXPECT_EQ(1, w.close());
    }
    std::vector<u8> back = readBack(f);
    ASSERT_EQ(5000u, back.size());
    EXPECT_EQ('a', back[0]);
    EXPECT_TRUE(std::equal(back.begin() + 3, back.end(), data.begin() + 3));
    {
        // Opening with create empties an existing file even if nothing is written.
        FileWriter w(f.c_str(), true);
    }
    EXPECT_EQ(0, fileSize(f));

    FileWriter bad(dir.file("no\\such\\x.ifo").c_str(), true);
    EXPECT_FALSE(bad.isOpen());
    EXPECT_FALSE(bad.good());
    EXPECT_EQ(0, bad.write("abc", 3));
    // A failed open gives 1 here, which is also a possible position, so only isOpen or good tells
    // the two apart.
    EXPECT_EQ(1, bad.tell());
    EXPECT_EQ(1, bad.seek(5));
    EXPECT_EQ(0, bad.size());
    EXPECT_TRUE(bad.eof());
    EXPECT_EQ(1, bad.flush());
}

TEST(FileUtil, WriteCopyReadAppendAndMakeDir)
{
    TempDir dir("fu");
    const std::vector<u8> data = pattern(5000);

    // Null data is refused before the file is created.
    EXPECT_EQ(0, writeFile(dir.file("null.bin"), nullptr, 10));
    EXPECT_FALSE(fileExists(dir.file("null.bin")));
    EXPECT_EQ(5000, writeFile(dir.file("src.bin"), data.data(), 5000));
    EXPECT_EQ(0, writeFile(dir.file("no\\such\\x.bin"), data.data(), 5000));

    u8 buffer[2048];
    // The 5000 bytes pass through the buffer in pieces of 2048, 2048 and 904.
    EXPECT_EQ(5000, copyFile(dir.file("src.bin"), dir.file("dst.bin"), buffer, 2048));
    EXPECT_TRUE(readBack(dir.file("dst.bin")) == data);
    EXPECT_EQ(0, copyFile(dir.file("src.bin"), dir.file("dst2.bin"), nullptr, 2048));
    EXPECT_EQ(0, copyFile(dir.file("src.bin"), dir.file("dst2.bin"), buffer, 0));
    EXPECT_FALSE(fileExists(dir.file("dst2.bin")));
    ASSERT_EQ(0, writeFile(dir.file("empty.bin"), "", 0));
    // An empty source creates no destination, and the result 0 is the same as for a missing
    // source.
    EXPECT_EQ(0, copyFile(dir.file("empty.bin"), dir.file("dst3.bin"), buffer, 2048));
    EXPECT_FALSE(fileExists(dir.file("dst3.bin")));
    EXPECT_EQ(0, copyFile(dir.file("missing.bin"), dir.file("dst3.bin"), buffer, 2048));
    EXPECT_FALSE(fileExists(dir.file("dst3.bin")));
    // A destination that cannot take the bytes: fewer than the source's size.
    EXPECT_LT(copyFile(dir.file("src.bin"), dir.file("no\\such\\d.bin"), buffer, 2048), 5000);

    u8* block = nullptr;
    // The block belongs to the caller, who must release it with delete[].
    EXPECT_EQ(5000, readFile(dir.file("src.bin"), &block));
    ASSERT_NE(nullptr, block);
    EXPECT_TRUE(std::equal(block, block + 5000, data.begin()));
    delete[] block;
    // Without a place for the block only the size is returned.
    EXPECT_EQ(5000, readFile(dir.file("src.bin"), nullptr));
    EXPECT_EQ(0, readFile("", &block));
    // Any non-null address serves as a marker; it is never read through, only compared to show
    // that a failed read leaves the caller's pointer alone.
    u8* untouched = reinterpret_cast<u8*>(&block);
    u8* keep = untouched;
    EXPECT_EQ(0, readFile(dir.file("missing.bin"), &keep));
    EXPECT_EQ(untouched, keep);

    std::vector<u8> big(kReadFileLimit);
    ASSERT_EQ(kReadFileLimit - 1, writeFile(dir.file("under.bin"), big.data(), kReadFileLimit - 1));
    ASSERT_EQ(kReadFileLimit, writeFile(dir.file("limit.bin"), big.data(), kReadFileLimit));
    block = nullptr;
    EXPECT_EQ(kReadFileLimit - 1, readFile(dir.file("under.bin"), &block));
    EXPECT_NE(nullptr, block);
    delete[] block;
    block = nullptr;
    // From the limit on, the size is still returned but no block is allocated, so a caller must
    // check the pointer and not just the result.
    EXPECT_EQ(kReadFileLimit, readFile(dir.file("limit.bin"), &block));
    EXPECT_EQ(nullptr, block);

    // The source comes first: dst.bin already holds one copy and grows to 10000 bytes.
    EXPECT_EQ(0, appendFile(dir.file("src.bin"), dir.file("dst.bin")));
    std::vector<u8> twice = data;
    twice.insert(twice.end(), data.begin(), data.end());
    EXPECT_TRUE(readBack(dir.file("dst.bin")) == twice);
    EXPECT_EQ(-1, appendFile(dir.file("missing.bin"), dir.file("dst.bin")));
    EXPECT_EQ(10000, fileSize(dir.file("dst.bin")));

    EXPECT_EQ(0, makeDir(dir.file("sub")));
    // An existing directory gives the same -1 as a missing parent, so the result alone does not
    // mean that the directory is absent.
    EXPECT_EQ(-1, makeDir(dir.file("sub")));
    EXPECT_EQ(-1, makeDir(dir.file("no\\such\\sub")));
}
