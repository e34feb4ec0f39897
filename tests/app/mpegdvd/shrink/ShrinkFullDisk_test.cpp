// The DVD shrink with its result and temporary folders on a disk that fills
// in the middle, one row a step: the shrink fails, an error names the file
// and the system's reason, neither folder keeps anything, the source is as
// it was, and the same shrink succeeds once there is room again.
#include "ShrinkTestUtil.h"

#include <FileWriter.h>
#include <ShrinkDvd.h>

#include <SmallDrive.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

using namespace qorv;
using shrinktest::Log;
using shrinktest::Requant;

namespace {

struct ShrinkRow {
    const char* name;
    unsigned freeKilobytes;  // left on the drive when the shrink starts
    const char* file;        // a part of the file name the error names
};

std::ostream& operator<<(std::ostream& os, const ShrinkRow& row)
{
    return os << row.name;
}

class ShrinkFullDisk : public ::testing::TestWithParam<ShrinkRow> {};

const ShrinkRow kRows[] = {
    {"demultiplexing", 300, "\\tmp/track01_0.m2v"},
    {"title_vobs", 3100, "\\out/VTS_01_1.VOB"},
};

int Shrink(const std::string& in, const std::string& out, const std::string& tmp)
{
    Requant::reset();
    Log::lines.clear();
    clearWriteFailure();
    const int result = shrinkdvd(in.c_str(), out.c_str(), tmp.c_str(), 1LL << 32, 0, Requant::identity, Log::record,
                                 nullptr, nullptr, nullptr);
    return result;
}

TEST_P(ShrinkFullDisk, FailsSayingWhereAndWhyLeavesNothingAndTheNextShrinkWrites)
{
    MVX_REQUIRE_SMALL_DRIVE();
    const ShrinkRow& row = GetParam();
    const std::string in = shrinktest::sourceFolder("dvd");
    const std::vector<std::string> sources = shrinktest::filesIn(in);
    std::vector<shrinktest::Bytes> before;
    for (const std::string& file : sources)
        before.push_back(shrinktest::readAll(in + "\\" + file));

    mvxtest::SmallDrive drive;
    const std::string folder = drive.Folder(std::string("shrink_") + row.name);
    const std::string out = folder + "\\out", tmp = folder + "\\tmp";
    CreateDirectoryA(out.c_str(), nullptr);
    CreateDirectoryA(tmp.c_str(), nullptr);
    ASSERT_TRUE(drive.LeaveFree(row.freeKilobytes * 1024ull));
    EXPECT_EQ(Shrink(in, out, tmp), 1);
    const std::string said = Log::errors() + lastWriteFailure().text();
    EXPECT_NE(said.find(folder + row.file), std::string::npos) << said;
    EXPECT_NE(said.find(mvxtest::SmallDrive::DiskFullText()), std::string::npos) << said;
    const std::vector<std::string> left = mvxtest::SmallDrive::FilesUnder(folder);
    EXPECT_TRUE(left.empty()) << left.front();
    for (size_t i = 0; i < sources.size(); ++i)
        EXPECT_EQ(shrinktest::readAll(in + "\\" + sources[i]), before[i]) << sources[i];

    drive.RemoveBallast();
    EXPECT_EQ(Shrink(in, out, tmp), 0) << Log::errors();
    EXPECT_EQ(shrinktest::filesIn(out), sources);
}

INSTANTIATE_TEST_SUITE_P(Steps, ShrinkFullDisk, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<ShrinkRow>& info) { return std::string(info.param.name); });

}  // namespace
