// The multiplexer writing onto a disk that fills in the middle: whole
// outputs and split ones, whose first parts fit and a later one does not.
// The multiplexing fails, the message names the file and the system's
// reason, no part stays on the disk, the streams are as they were, and the
// same multiplexing runs once there is room again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConvertTestFiles.h"
#include "MplexFrontEnd.h"
#include "SmallDrive.h"
#include "TestFiles.h"

using namespace cvtest;

namespace {

struct MuxRow {
    const char* name;
    const char* video;
    const char* audio;
    int format;
    unsigned dataRate;
    std::vector<int> splitKiB;  // empty: one file
    unsigned freeKiB;           // left on the drive when it starts
};

std::ostream& operator<<(std::ostream& os, const MuxRow& row)
{
    return os << row.name;
}

const MuxRow kRows[] = {
    {"dvd", "dvd.m2v", "dvd.mp2", 8, 1260000, {}, 256},
    {"vcd", "vcd.m1v", "vcd.mp2", 1, 0, {}, 128},
    {"dvd_split", "dvd.m2v", "dvd.mp2", 8, 1260000, {300}, 700},
    {"vcd_split", "vcd.m1v", "vcd.mp2", 1, 0, {400}, 600},
};

class MplexFullDisk : public ::testing::TestWithParam<MuxRow> {
protected:
    RecordedMuxBoxes boxes_;
};

TEST_P(MplexFullDisk, FailsSayingWhereAndWhyLeavesNoPartAndRunsWithRoom)
{
    MVX_REQUIRE_SMALL_DRIVE();
    const MuxRow& row = GetParam();
    const std::vector<std::uint8_t> video = mvxtest::readWholeFile(in(row.video));
    const std::vector<std::uint8_t> audio = mvxtest::readWholeFile(in(row.audio));
    mvxtest::SmallDrive drive;
    const std::string folder = drive.Folder(std::string("mux_") + row.name);
    const std::string output = folder + "\\movie.mpg";
    ASSERT_TRUE(drive.LeaveFree(row.freeKiB * 1024ull));

    std::vector<std::string> names;
    EXPECT_EQ(kMuxFatalError, mplexFilesEx(output.c_str(), in(row.video).c_str(), in(row.audio).c_str(), row.format,
                                           row.dataRate, 0, nullptr, row.splitKiB, &names));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].find(folder + "\\"), std::string::npos) << g_boxes[0];
    EXPECT_NE(g_boxes[0].find(mvxtest::SmallDrive::DiskFullText()), std::string::npos) << g_boxes[0];
    const std::vector<std::string> left = mvxtest::SmallDrive::FilesUnder(folder);
    EXPECT_TRUE(left.empty()) << left.front();
    if (!row.splitKiB.empty())  // the disk filled after the first part
        EXPECT_NE(g_boxes[0].find(output + ".2.mpg"), std::string::npos) << g_boxes[0];
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(mvxtest::readWholeFile(in(row.video)), video);
    EXPECT_EQ(mvxtest::readWholeFile(in(row.audio)), audio);

    drive.RemoveBallast();
    g_boxes.clear();
    names.clear();
    EXPECT_EQ(kMuxOk, mplexFilesEx(output.c_str(), in(row.video).c_str(), in(row.audio).c_str(), row.format,
                                   row.dataRate, 0, nullptr, row.splitKiB, &names));
    EXPECT_TRUE(g_boxes.empty());
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names)
        EXPECT_GT(fileSize(name), 2048) << name;
}

INSTANTIATE_TEST_SUITE_P(Outputs, MplexFullDisk, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<MuxRow>& info) { return std::string(info.param.name); });

}  // namespace
