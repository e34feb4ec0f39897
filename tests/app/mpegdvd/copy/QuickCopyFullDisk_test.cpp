// The DVD quick copy of a title into part folders on a disk that fills in
// the middle, one row a place: the copy fails, an error names the file and
// the system's reason, no part folder and no backup stays, the source is as
// it was, and the same copy is made once there is room again.
#include "CopyTestUtil.h"

#include <DvdQuickCopy.h>
#include <FileWriter.h>

#include <SmallDrive.h>
#include <TestFiles.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

using namespace qorv;
using copytest::Log;

namespace {

struct CopyRow {
    const char* name;
    unsigned freeKilobytes;  // left on the drive when the copy starts
};

std::ostream& operator<<(std::ostream& os, const CopyRow& row)
{
    return os << row.name;
}

class QuickCopyFullDisk : public ::testing::TestWithParam<CopyRow> {};

const CopyRow kRows[] = {
    {"first_part", 200},
    {"second_part", 1600},
};

int Copy(const std::string& source, const std::string& destination)
{
    Log::lines.clear();
    clearWriteFailure();
    // Title set 1, PGC 1 of six cells, in parts of 600 sectors.
    return quickcopydvd(source.c_str(), destination.c_str(), 1, 1, 600 * 2048, &Log::record, nullptr, nullptr);
}

TEST_P(QuickCopyFullDisk, FailsSayingWhereAndWhyLeavesNoPartAndTheNextCopyWrites)
{
    MVX_REQUIRE_SMALL_DRIVE();
    const CopyRow& row = GetParam();
    const std::string source = copytest::folder("chap6");
    const std::vector<std::uint8_t> before = mvxtest::readWholeFile(source + "\\VTS_01_1.VOB");
    ASSERT_FALSE(before.empty());

    mvxtest::SmallDrive drive;
    const std::string folder = drive.Folder(std::string("copy_") + row.name);
    const std::string destination = folder + "\\copy";
    ASSERT_TRUE(drive.LeaveFree(row.freeKilobytes * 1024ull));
    EXPECT_EQ(Copy(source, destination), 0);
    const std::string said = Log::errors() + lastWriteFailure().text();
    EXPECT_NE(said.find(destination + "/part"), std::string::npos) << said;
    EXPECT_NE(said.find(mvxtest::SmallDrive::DiskFullText()), std::string::npos) << said;
    const std::vector<std::string> left = mvxtest::SmallDrive::FilesUnder(folder);
    EXPECT_TRUE(left.empty()) << left.front();
    EXPECT_EQ(mvxtest::readWholeFile(source + "\\VTS_01_1.VOB"), before);

    drive.RemoveBallast();
    EXPECT_EQ(Copy(source, destination), 1) << Log::errors();
    EXPECT_FALSE(mvxtest::SmallDrive::FilesUnder(destination).empty());
}

INSTANTIATE_TEST_SUITE_P(Places, QuickCopyFullDisk, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<CopyRow>& info) { return std::string(info.param.name); });

}  // namespace
