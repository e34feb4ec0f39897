// The library frame: version, log stream and callback wrappers.
#include "DvdLib.h"
#include "LogCallback.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Tests for the library's version number, its log stream and its callback wrappers, driven through
// plain functions that record what they receive. Log messages end up in g_lines as pairs of type
// and text, which the fixture empties before a test starts. The wrapper tests count calls in
// g_calls and use return values that reveal the arguments passed.
std::vector<std::pair<int, std::string>> g_lines;
// Returns 7, a value unlike 0, so that tests can tell that flush and send pass on the callback's
// own result.
int recordLine(int type, const char* text)
{
    g_lines.emplace_back(type, text);
    return 7;
}

class LogStreamTest : public ::testing::Test {
protected:
    void SetUp() override { g_lines.clear(); }
};

}  // namespace

TEST(DvdFrame, VersionIs121)
{
    // One byte per part: 1 * 65536 + 2 * 256 + 1 = 66049.
    EXPECT_EQ(66049, dvdlibVersion());
}

TEST_F(LogStreamTest, ManipulatorDeliversOneLinePerMessageWithItsType)
{
    qorv::LogCallback log(recordLine);
    log << "abc" << 12 << qorv::logwarning;
    // Nothing was composed since the last message, yet a line still goes out, with empty text.
    log << qorv::loginfo;
    log << "x=" << 1.5 << ' ' << std::hex << 255 << qorv::logerror;
    log << "dbg" << qorv::logdebug;
    ASSERT_EQ(4u, g_lines.size());
    EXPECT_EQ(std::make_pair(1, std::string("abc12")), g_lines[0]);
    EXPECT_EQ(std::make_pair(2, std::string()), g_lines[1]);
    EXPECT_EQ(std::make_pair(0, std::string("x=1.5 ff")), g_lines[2]);
    EXPECT_EQ(std::make_pair(3, std::string("dbg")), g_lines[3]);
}

TEST_F(LogStreamTest, TextComposedWithoutFunctionGoesOutWithTheNextMessage)
{
    qorv::LogCallback log;
    log << 'x';
    // With no function set, flush returns 0 and keeps the text, so the 'x' is still there to join
    // 'y' below.
    EXPECT_EQ(0, log.flush(1));
    log.callback = recordLine;
    log << 'y';
    EXPECT_EQ(7, log.flush(2));
    ASSERT_EQ(1u, g_lines.size());
    EXPECT_EQ("xy", g_lines[0].second);
    // A long message is neither split nor cut.
    const std::string big(100000, 'z');
    log << big << qorv::logdebug;
    ASSERT_EQ(2u, g_lines.size());
    EXPECT_EQ(big, g_lines[1].second);
}

TEST_F(LogStreamTest, ManipulatorOnOtherStreamsDoesNothingAndSendBypassesTheBuffer)
{
    std::ostringstream plain;
    plain << "keep" << qorv::logerror;
    EXPECT_EQ("keep", plain.str());

    qorv::LogCallback log(recordLine);
    log << "pending";
    // Send goes straight to the function, so "direct" arrives first although "pending" was
    // composed earlier and stays buffered until loginfo.
    EXPECT_EQ(7, log.send(1, "direct"));
    log << qorv::loginfo;
    ASSERT_EQ(2u, g_lines.size());
    EXPECT_EQ(std::make_pair(1, std::string("direct")), g_lines[0]);
    EXPECT_EQ(std::make_pair(2, std::string("pending")), g_lines[1]);
}

namespace {

int g_calls;
int progress(int done, int total)
{
    ++g_calls;
    // Weighs the arguments differently so that a swap shows: (5, 10) gives 510, (10, 5) would give
    // 1005.
    return done * 100 + total;
}
int step(int s)
{
    ++g_calls;
    return s + 1;
}
int abortNow()
{
    ++g_calls;
    return 1;
}
std::string g_in, g_out;
double g_factor;
int requant(const char* in, const char* out, double factor)
{
    g_in = in;
    g_out = out;
    g_factor = factor;
    return 42;
}

}  // namespace

TEST(DvdCallbacks, WrappersAreValidExactlyWithAFunctionAndCallIt)
{
    g_calls = 0;
    dvdcl::ProgressCBCallback none(nullptr);
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(0, none(5, 10));
    EXPECT_EQ(0, g_calls);

    dvdcl::ProgressCBCallback p(progress);
    EXPECT_TRUE(p.isValid());
    EXPECT_EQ(510, p(5, 10));
    // The flag stops only the call operator; invoke still reaches the function.
    p.setValid(false);
    EXPECT_EQ(0, p(5, 10));
    EXPECT_EQ(510, p.invoke(5, 10));

    dvdcl::StepCBCallback s(step);
    EXPECT_EQ(4, s(3));
    dvdcl::AbortCBCallback a(abortNow);
    EXPECT_EQ(1, a.invoke());
    dvdcl::AbortCBCallback noAbort(nullptr);
    EXPECT_FALSE(noAbort.isValid());
    EXPECT_EQ(0, noAbort.invoke());
    // Two calls of progress, one of step and one of abortNow; the calls that returned 0 reached no
    // function.
    EXPECT_EQ(4, g_calls);

    dvdcl::RequantCBCallback r(requant);
    EXPECT_EQ(42, r.invoke("in.m2v", "out.m2v", 1.25));
    EXPECT_EQ("in.m2v", g_in);
    EXPECT_EQ("out.m2v", g_out);
    EXPECT_EQ(1.25, g_factor);
    EXPECT_EQ(42, r("a", "b", 2.0));
}

TEST_F(LogStreamTest, LogWrapperLevelFilterAndLogLine)
{
    dvdcl::LogCBCallback log(recordLine);
    for (int t = 0; t <= 6; ++t)
        log(static_cast<dvdcl::message_type>(t), "m");
    EXPECT_EQ(5u, g_lines.size());  // types 0 to 4 pass, 5 and 6 are dropped

    g_lines.clear();
    dvdcl::LogCBCallback filtered(recordLine);
    // Level 1 lets types 0 and 1 through and drops 2 and 3.
    filtered.setLevel(1);
    for (int t = 0; t <= 3; ++t)
        filtered(static_cast<dvdcl::message_type>(t), "m");
    ASSERT_EQ(2u, g_lines.size());
    EXPECT_EQ(0, g_lines[0].first);
    EXPECT_EQ(1, g_lines[1].first);

    g_lines.clear();
    std::stringstream text;
    {
        // The line is delivered when the object is destroyed, so the inner scope must close before
        // g_lines is checked.
        dvdcl::LogLine line(dvdcl::warning, &filtered, &text);
        ASSERT_TRUE(line.isEnabled());
        text << "ratio " << 3;
    }
    {
        dvdcl::LogLine line(dvdcl::debug, &filtered, &text);
        EXPECT_FALSE(line.isEnabled());
        text << "hidden";
    }
    {
        dvdcl::LogLine line(dvdcl::error, nullptr, &text);
        EXPECT_FALSE(line.isEnabled());
    }
    // Neither the filtered line nor the one without a log adds an entry, and "hidden" must not
    // linger in the shared stream.
    ASSERT_EQ(1u, g_lines.size());
    EXPECT_EQ(std::make_pair(1, std::string("ratio 3")), g_lines[0]);
    EXPECT_TRUE(text.str().empty());
}
