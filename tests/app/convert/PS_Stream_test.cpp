// The split output on its own: the limit check at and past its size, limits
// beyond 32 bits, the sizes and names of further parts, and part names that
// are formatted safely.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConvertTestFiles.h"
#include "MplexFrontEnd.h"
#include "PS_Stream.h"

using namespace cvtest;

namespace {

TEST(PS_Stream, LimitIsPassedOnlyBeyondItsSize)
{
    const uint64_t big = 5ull << 30;  // above 4 GiB
    const struct {
        // A limit of 0 means no limit, even at 20 GiB. Otherwise the position has to exceed it:
        // with 1000, position 1000 still fits and 1001 does not.
        uint64_t limit;
        uint64_t position;
        bool reached;
    } cases[] = {
        {0, 0, false},     {0, big * 4, false},  {1000, 1000, false}, {1000, 1001, true},
        {big, big, false}, {big, big + 1, true}, {big, 1001, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        mux::PS_Stream s(2, 2048, "x.mpg", c.limit, nullptr, &names);
        s.SetPositionForTest(c.position);
        EXPECT_EQ(c.reached, s.FileLimReached()) << c.limit << " at " << c.position;
        // The library sees past its own limit exactly then.
        EXPECT_EQ(c.reached ? UINT64_MAX : 0, s.SegmentSize());
        EXPECT_EQ(std::vector<std::string>{"x.mpg"}, names);  // named before it is opened
    }
}

TEST(PS_Stream, FurtherPartsTakeTheirSizesAndNamesInTurn)
{
    // Sizes in units of 1024 bytes. The first belongs to the part that Open starts, so NextFile
    // moves on to 2000 and 3000. The fourth and fifth parts both get 1000, which shows that the
    // list is not run through again.
    std::vector<int> split = {1000, 2000, 3000};
    std::vector<std::string> names;
    const std::string pattern = out("ps.mpg");
    {
        mux::PS_Stream s(2, 2048, pattern.c_str(), 1000 * 1024, &split, &names);
        s.Open();
        const uint64_t expected[] = {2000 * 1024, 3000 * 1024, 1000 * 1024, 1000 * 1024};
        for (uint64_t e : expected) {
            s.NextFile();
            EXPECT_EQ(e, s.MaxSegment());
        }
        // Windows does not delete a file that is still held open without delete sharing, so the
        // stream is closed before the parts are removed.
        s.Close();
    }
    ASSERT_EQ(5u, names.size());
    // Open and four calls of NextFile give five names. The pattern has no number field, so the
    // part number is added at the end with the extension repeated.
    EXPECT_EQ(pattern + ".5.mpg", names[4]);
    for (const std::string& n : names) {
        EXPECT_TRUE(exists(n)) << n;
        DeleteFileA(n.c_str());
    }
}

TEST(PS_Stream, PartNamesFormatOneIntegerAndNothingElse)
{
    const struct {
        const char* pattern;
        const char* name;
        bool numbered;
    } cases[] = {
        {"movie%d.mpg", "movie7.mpg", true},       {"movie%03d.mpg", "movie007.mpg", true},
        {"m%-3i.mpg", "m7  .mpg", true},           {"100%%-%d.mpg", "100%-7.mpg", true},
        {"%d-%d.mpg", "7-%d.mpg", true},           {"100%.mpg", "100%.mpg", false},
        {"a%s%n.mpg", "a%s%n.mpg", false},         {"%x%p%f%.mpg", "%x%p%f%.mpg", false},
        {"w%999999d.mpg", "w%999999d.mpg", false}, {"end%", "end%", false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so FormatPartName must write the flag in
        // both outcomes.
        bool numbered = !c.numbered;
        EXPECT_EQ(c.name, mux::FormatPartName(c.pattern, 7, &numbered)) << c.pattern;
        EXPECT_EQ(c.numbered, numbered) << c.pattern;
    }
}

TEST(PS_Stream, OverlongNameIsRefusedNotShortened)
{
    std::vector<std::string> boxes;
    MuxErrorBoxProc previous = SetMuxErrorBox(recordBox);
    g_boxes.clear();
    // One character longer than the limit, the shortest name that has to be refused.
    std::string name(mux::kMaxPartName + 1, 'n');
    mux::PS_Stream s(2, 2048, name.c_str(), 0, nullptr, nullptr);
    EXPECT_THROW(s.Open(), MuxFatal);
    ASSERT_EQ(1u, g_boxes.size());
    EXPECT_EQ(0u, g_boxes[0].find("Could not open for writing: nnn"));
    // No file may appear under the name cut to the limit either.
    EXPECT_FALSE(exists(name.substr(0, mux::kMaxPartName)));
    // The box procedure is global, so the earlier one is put back for the tests that follow.
    SetMuxErrorBox(previous);
}

}  // namespace
