// The ".lst" list and the reader that joins its files: the size rules of a
// list file, how entries split, what a name keeps, reads across files with
// an empty one between, the bounds of a read and a file that has shrunk.
#include "FileChainTestUtil.h"

#include <MultipleFileInputer.h>
#include <SourceFileList.h>

#include <gtest/gtest.h>

using namespace fctest;

namespace {

std::vector<std::uint8_t> Concat(std::initializer_list<const char*> names)
{
    std::vector<std::uint8_t> all;
    for (const char* n : names) {
        const std::vector<std::uint8_t> b = fixtureBytes(n);
        all.insert(all.end(), b.begin(), b.end());
    }
    return all;
}

std::vector<std::string> Entries(const SourceFileList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.Name(i));
    return out;
}

}  // namespace

TEST(SourceFileList, FileSizeDecidesWhetherItIsAList)
{
    struct Case {
        size_t size;
        int entries;
        bool isTheFile;
    } cases[] = {{4, 0, false}, {5, 1, false}, {1024, 1, false}, {1025, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // A five-letter name, then line ends up to the size.
        std::string text = "ABCDE";
        text.resize(c.size, '\n');
        if (c.size < 5)
            text = std::string(c.size, 'A');
        const std::string path = scratch() + "sized.lst";
        writeFile(path, text);
        SourceFileList list;
        list.Parse(path.c_str());
        ASSERT_EQ(list.Count(), c.entries);
        if (c.entries) {
            EXPECT_EQ(list.Name(0), c.isTheFile ? path : std::string("ABCDE"));
        }
        if (c.isTheFile) {
            EXPECT_EQ(list.Size(0), LONGLONG(c.size));
            EXPECT_EQ(list.Total(), LONGLONG(c.size));
        }
    }
}

TEST(SourceFileList, LineEndsSeparateAndNamesKeepTheirBlanks)
{
    struct Case {
        const char* text;
        std::vector<std::string> entries;
    } cases[] = {
        {"A\r\n\r\nB\n", {"A", "B"}}, {"\r\nA\r\nB", {"A", "B"}}, {"A\rB\n\n\rC", {"A", "B", "C"}},
        {" A \t\n", {" A \t"}},       {"\r\n\n\r", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SourceFileList::SplitText(c.text), c.entries);
    }
    // A zero byte ends the text like the end of the file.
    const std::string path = scratch() + "zero.lst";
    writeFile(path, std::string("NAME1\nNAME2\0NAME3\n", 18));
    SourceFileList list;
    list.Parse(path.c_str());
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"NAME1", "NAME2"}));
}

TEST(MultipleFileInputer, NameWithTrailingBlankFailsToOpenWithItsMessage)
{
    MessageCapture messages;
    // The file system drops trailing blanks of a name it opens, so the
    // blank shows in the message of a name that exists without it neither.
    const std::string real = fixture("part_a.vob");
    const std::string missing = fixture("part_x.vob") + " ";
    SourceFileList list;
    list.Parse(writeList({real, missing}).c_str());
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Size(1), 0);
    MultipleFileInputer reader;
    EXPECT_EQ(reader.open(&list), E_FAIL);
    EXPECT_FALSE(reader.isOpen());
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text, "Failed to open file " + missing);
    EXPECT_EQ(messages.messages()[0].title, "MultipleFileReader");
    EXPECT_EQ(messages.messages()[0].style, UINT(MB_ICONEXCLAMATION | MB_OK));
}

TEST(MultipleFileInputer, ReadsAcrossFilesAndSkipsTheEmptyOne)
{
    MessageCapture messages;
    SourceFileList list;
    list.Parse(
        writeList({fixture("part_a.vob"), fixture("empty.vob"), fixture("part_b.vob"), fixture("part_c.vob")}).c_str());
    const std::vector<std::uint8_t> whole = fixtureBytes("dvd/VIDEO_TS/VTS_01_1.VOB");
    ASSERT_EQ(whole, Concat({"part_a.vob", "part_b.vob", "part_c.vob"}));
    ASSERT_EQ(list.Total(), LONGLONG(whole.size()));
    MultipleFileInputer reader;
    ASSERT_EQ(reader.open(&list), S_OK);

    // Reads of an odd size cross every file boundary somewhere inside.
    std::vector<std::uint8_t> got(whole.size());
    LONGLONG at = 0;
    while (at < LONGLONG(whole.size())) {
        const LONGLONG n = std::min<LONGLONG>(70001, LONGLONG(whole.size()) - at);
        ASSERT_EQ(reader.readBlock(got.data() + at, n), n) << at;
        at += n;
    }
    EXPECT_TRUE(got == whole);
    EXPECT_TRUE(messages.messages().empty());

    // A position in the third file: the offset inside it, then its bytes.
    const LONGLONG pos = 230 * 2048 + 5;
    EXPECT_EQ(reader.seek(pos), 5);
    EXPECT_EQ(reader.fileIndex(), 3);
    EXPECT_EQ(reader.seek(pos), 0);  // already there: nothing moves
    std::vector<std::uint8_t> tail(size_t(LONGLONG(whole.size()) - pos));
    ASSERT_EQ(reader.readBlock(tail.data(), LONGLONG(tail.size())), LONGLONG(tail.size()));
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), whole.begin() + pos));

    // Exactly what is left passes; one byte more is refused.
    ASSERT_EQ(reader.seek(100 * 2048 - 10), 100 * 2048 - 10);
    std::vector<std::uint8_t> buf(whole.size());
    const LONGLONG left = LONGLONG(whole.size()) - (100 * 2048 - 10);
    EXPECT_EQ(reader.readBlock(buf.data(), left + 1), 0);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text, "asked to read to many bytes");
    EXPECT_EQ(messages.messages()[0].title, "MultipleFileInputer::readBlock");
    EXPECT_EQ(reader.readBlock(buf.data(), left), left);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + left, whole.begin() + (100 * 2048 - 10)));
}

TEST(MultipleFileInputer, RefusesPositionsOutsideTheStream)
{
    MessageCapture messages;
    SourceFileList list;
    list.Parse(writeList({fixture("part_a.vob")}).c_str());
    MultipleFileInputer reader;
    ASSERT_EQ(reader.open(&list), S_OK);
    EXPECT_EQ(reader.seek(-1), -1);
    EXPECT_EQ(reader.seek(list.Total()), -1);
    EXPECT_EQ(reader.seekFileAndPosition(1, 0), -1);
    ASSERT_EQ(messages.messages().size(), 3u);
    EXPECT_EQ(messages.messages()[0].text, "position out of bounds");
    EXPECT_EQ(messages.messages()[2].text, "fileIndex out of bounds");
    reader.close();
    std::uint8_t b[4];
    EXPECT_EQ(reader.readBlock(b, 4), 0);
}

TEST(MultipleFileInputer, FileThatShrankEndsTheReadWithWhatItHad)
{
    MessageCapture messages;
    const std::string dir = scratch();
    const std::string a = dir + "a.bin", b = dir + "b.bin";
    writeFile(a, std::string(30000, 'a'));
    writeFile(b, std::string(20000, 'b'));
    SourceFileList list;
    list.Parse(writeList({a, b}).c_str());
    ASSERT_EQ(list.Total(), 50000);
    writeFile(a, std::string(25000, 'a'));  // after the sizes were taken
    MultipleFileInputer reader;
    ASSERT_EQ(reader.open(&list), S_OK);
    std::vector<std::uint8_t> buf(50000, 0);
    EXPECT_EQ(reader.readBlock(buf.data(), 50000), 25000);
    EXPECT_EQ(buf[24999], 'a');
    EXPECT_EQ(buf[25000], 0);
}
