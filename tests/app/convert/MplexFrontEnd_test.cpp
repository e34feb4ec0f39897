// The multiplexer front end over ffmpeg-made streams: its results for bad
// and missing inputs (the process living through the library's fatal
// errors), its progress and stop, and the parts of a split output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConvertTestFiles.h"
#include "MplexFrontEnd.h"
#include "TestFiles.h"

using namespace cvtest;

namespace {

class MplexFrontEnd : public ::testing::Test {
protected:
    RecordedMuxBoxes boxes_;
};

TEST_F(MplexFrontEnd, ResultsForInputsAndOutputs)
{
    const std::string missingFolder = out("no such folder\\x.mpg");
    const struct {
        const char* video;
        const char* audio;
        bool badOutput;
        int result;
        long long outputSize;  // -1 none, -2 any non-empty
        bool box;
    } cases[] = {
        {"v99.m2v", nullptr, false, kMuxVideoFileError, -1, false},
        {"missing.m2v", nullptr, false, kMuxVideoFileError, -1, false},
        {"dvd.m2v", "missing.mp2", false, kMuxAudioFileError, 0, false},
        {"dvd.m2v", "dvd.mp2", true, kMuxOutputError, -1, false},
        {"text.txt", "dvd.mp2", false, kMuxVideoUnrecognised, 0, false},
        {"dvd.m2v", "text.txt", false, kMuxAudioUnrecognised, 0, false},
        {"dvd.m2v", "x", false, kMuxOk, -2, false},
        {"nomarker.m2v", "dvd.mp2", false, kMuxFatalError, -3, true},
        {"dvd.m2v", "badfreq.mp2", false, kMuxFatalError, -3, true},
    };
    for (const auto& c : cases) {
        std::string output = c.badOutput ? missingFolder : out("result.mpg");
        DeleteFileA(output.c_str());
        g_boxes.clear();
        std::string audio = c.audio ? (std::string(c.audio).size() < 2 ? c.audio : in(c.audio)) : "";
        int rc = mplexFiles(output.c_str(), in(c.video).c_str(), c.audio ? audio.c_str() : nullptr, 8, 1260000, 0, 0,
                            nullptr);
        SCOPED_TRACE(std::string(c.video) + " + " + (c.audio ? c.audio : "(none)"));
        EXPECT_EQ(c.result, rc);
        long long size = fileSize(output);
        if (c.outputSize == -2) {
            EXPECT_GT(size, 100000);
        } else if (c.outputSize != -3) {
            EXPECT_EQ(c.outputSize, size);
        }
        EXPECT_EQ(c.box, !g_boxes.empty());
        DeleteFileA(output.c_str());
    }
    // 100 bytes pass the size check; what the library makes of them is its own.
    int rc = mplexFiles(out("result.mpg").c_str(), in("v100.m2v").c_str(), nullptr, 8, 0, 0, 0, nullptr);
    EXPECT_NE(kMuxVideoFileError, rc);
    DeleteFileA(out("result.mpg").c_str());
    EXPECT_EQ(4, mplexVersion());
}

// Sectors are written in batches: a write that fails, in a batch or in the
// last one written at the end, is still the multiplexer's fatal error.
TEST_F(MplexFrontEnd, AFailedWriteIsAFatalError)
{
    // Under a MiB of output (the last batch only), and many MiB.
    for (const char* name : {"dvd", "split"}) {
        g_boxes.clear();
        const std::string video = in(std::string(name) + ".m2v"), audio = in(std::string(name) + ".mp2");
        EXPECT_EQ(kMuxFatalError, mplexFiles("Z:\\dev\\full", video.c_str(), audio.c_str(), 8, 1260000, 0, 0, nullptr))
            << name;
        EXPECT_FALSE(g_boxes.empty()) << name;
    }
}

std::vector<int> g_done;
int g_stopAt = -1;
int WINAPI recordProgress(int done, int total)
{
    EXPECT_EQ(100, total);
    g_done.push_back(done);
    return static_cast<int>(g_done.size()) - 1 == g_stopAt ? 1 : 0;
}

TEST_F(MplexFrontEnd, ProgressStartsAtZeroAndAStopEndsThePartCleanly)
{
    const std::string output = out("progress.mpg");
    g_done.clear();
    g_stopAt = -1;
    ASSERT_EQ(kMuxOk, mplexFiles(output.c_str(), in("dvd.m2v").c_str(), in("dvd.mp2").c_str(), 8, 1260000, 0, 0,
                                 recordProgress));
    ASSERT_FALSE(g_done.empty());
    EXPECT_EQ(0, g_done.front());
    EXPECT_GE(g_done.back(), 80);
    for (size_t i = 1; i < g_done.size(); ++i)
        ASSERT_LE(g_done[i - 1], g_done[i]);

    // A stop at once leaves only the program end code.
    g_done.clear();
    g_stopAt = 0;
    EXPECT_EQ(kMuxOk, mplexFiles(output.c_str(), in("dvd.m2v").c_str(), in("dvd.mp2").c_str(), 8, 1260000, 0, 0,
                                 recordProgress));
    EXPECT_EQ(1u, g_done.size());
    std::vector<uint8_t> bytes = mvxtest::readWholeFile(output);
    EXPECT_EQ((std::vector<uint8_t>{0x00, 0x00, 0x01, 0xB9}), bytes);
    // A stop midway ends the written sectors with the end code too.
    g_done.clear();
    g_stopAt = 50;
    EXPECT_EQ(kMuxOk, mplexFiles(output.c_str(), in("dvd.m2v").c_str(), in("dvd.mp2").c_str(), 8, 1260000, 0, 0,
                                 recordProgress));
    bytes = mvxtest::readWholeFile(output);
    ASSERT_EQ(50u * 2048 + 4, bytes.size());
    EXPECT_EQ(0xB9, bytes.back());
    EXPECT_TRUE(g_boxes.empty());
    DeleteFileA(output.c_str());
}

TEST_F(MplexFrontEnd, SplitPartsAreNamedAfterTheOutputName)
{
    const struct {
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"split.mpg", {"split.mpg", "split.mpg.2.mpg", "split.mpg.3.mpg", "split.mpg.4.mpg"}},
        {"movie%d.mpg", {"movie1.mpg", "movie2.mpg", "movie3.mpg", "movie4.mpg"}},
        {"100%.mpg", {"100%.mpg", "100%.mpg.2.mpg", "100%.mpg.3.mpg", "100%.mpg.4.mpg"}},
        {"a%s%n.mpg", {"a%s%n.mpg", "a%s%n.mpg.2.mpg", "a%s%n.mpg.3.mpg", "a%s%n.mpg.4.mpg"}},
    };
    DeleteFileA(out("movie%d.mpg").c_str());
    for (const auto& c : cases) {
        std::vector<std::string> names;
        ASSERT_EQ(kMuxOk, mplexFilesEx(out(c.pattern).c_str(), in("dvd.m2v").c_str(), in("dvd.mp2").c_str(), 8, 1260000,
                                       0, nullptr, {300}, &names))
            << c.pattern;
        // Parts of at most 300 KiB, named as listed: four of them, also where
        // the library passes over a planned cut and the parts are planned
        // again without it.
        ASSERT_EQ(c.names.size(), names.size()) << c.pattern;
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(out(c.names[i]), names[i]);
            EXPECT_GT(fileSize(names[i]), 2048) << names[i];
            EXPECT_LE(fileSize(names[i]), 300 * 1024) << names[i];
            DeleteFileA(names[i].c_str());
        }
    }
    EXPECT_FALSE(exists(out("movie%d.mpg")));  // no file of the pattern's own name
    // Without a split list one file, however large.
    std::vector<std::string> names;
    ASSERT_EQ(kMuxOk, mplexFilesEx(out("whole.mpg").c_str(), in("dvd.m2v").c_str(), in("dvd.mp2").c_str(), 8, 1260000,
                                   0, nullptr, {}, &names));
    EXPECT_EQ(std::vector<std::string>{out("whole.mpg")}, names);
    // A first part that holds everything: one file, the same bytes, whether
    // the limit is far above the output or just above it.
    const std::vector<uint8_t> whole = mvxtest::readWholeFile(out("whole.mpg"));
    for (int kib : {4000000, static_cast<int>(whole.size() / 1024) + 1}) {
        names.clear();
        ASSERT_EQ(kMuxOk, mplexFilesEx(out("fits.mpg").c_str(), in("dvd.m2v").c_str(), in("dvd.mp2").c_str(), 8,
                                       1260000, 0, nullptr, {kib}, &names));
        EXPECT_EQ(std::vector<std::string>{out("fits.mpg")}, names) << kib;
        EXPECT_TRUE(whole == mvxtest::readWholeFile(out("fits.mpg"))) << kib;
        DeleteFileA(out("fits.mpg").c_str());
    }
    DeleteFileA(out("whole.mpg").c_str());
}

}  // namespace
