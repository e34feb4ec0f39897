// Snipwise.dll cutting onto a disk that fills in the middle, through the C
// interface as the program calls it: the generation fails with -90 and the
// system's reason as the thread's last error, the destination that did not
// fit is gone, a destination that fitted stays, the source is as it was,
// and the same cut runs once there is room again.
#include "snipwise/Snipwise.h"

#include "CutScenarios.h"
#include "Fixtures.h"
#include "SmallDrive.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

struct CutRow {
    const char* scenario;
    unsigned freeKiB;  // left on the drive when the cut starts
    int fits;          // destinations that fit before the disk is full
};

std::ostream& operator<<(std::ostream& os, const CutRow& row)
{
    return os << row.scenario;
}

const CutRow kRows[] = {
    {"cut_single", 256, 0},
    {"cut_vcd", 64, 0},
    {"cut_join", 16, 0},
};

struct CutResult {
    int generated = 0;
    DWORD error = 0;
};

CutResult Cut(const swtest::CutScenario& s, const std::vector<std::string>& outputs)
{
    CutResult r;
    void* h = SW_createSnipwiseCutter();
    for (const std::string& out : outputs)
        SW_addDestination(h, out.c_str());
    const int source = SW_addSource(h, swtest::fixture(s.source).c_str());
    SW_analyseSource(h, source);
    for (const swtest::CutInterval& i : s.intervals)
        SW_addInterval(h, source, i.startMs, i.endMs, i.destination);
    SetLastError(ERROR_SUCCESS);
    r.generated = SW_generateDestination(h, nullptr, 0);
    r.error = GetLastError();
    SW_deleteCutList(h);
    SW_deleteSources(h);
    SW_deleteDestinations(h);
    SW_destroySnipwiseCutter(h);
    return r;
}

class DllFullDisk : public ::testing::TestWithParam<CutRow> {};

TEST_P(DllFullDisk, FailsWithTheSystemsReasonRemovesTheDestinationAndCutsWithRoom)
{
    MVX_REQUIRE_SMALL_DRIVE();
    const CutRow& row = GetParam();
    const swtest::CutScenario* s = swtest::findScenario(row.scenario);
    ASSERT_NE(s, nullptr);
    const std::vector<unsigned char> source = swtest::readAll(swtest::fixture(s->source));
    ASSERT_FALSE(source.empty());
    mvxtest::SmallDrive drive;
    const std::string folder = drive.Folder(std::string("cut_") + row.scenario);
    std::vector<std::string> outputs;
    for (int d = 0; d < s->destinations; ++d)
        outputs.push_back(folder + "\\part" + std::to_string(d) + ".mpg");
    ASSERT_TRUE(drive.LeaveFree(row.freeKiB * 1024ull));

    const CutResult full = Cut(*s, outputs);
    EXPECT_EQ(full.generated, -90);
    EXPECT_EQ(full.error, static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(mvxtest::SmallDrive::FilesUnder(folder).size(), static_cast<size_t>(row.fits));
    EXPECT_EQ(swtest::readAll(swtest::fixture(s->source)), source);

    drive.RemoveBallast();
    const CutResult roomy = Cut(*s, outputs);
    EXPECT_EQ(roomy.generated, 0);
    for (const std::string& out : outputs)
        EXPECT_GT(swtest::readAll(out).size(), 100000u) << out;
}

INSTANTIATE_TEST_SUITE_P(Cuts, DllFullDisk, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<CutRow>& info) { return std::string(info.param.scenario); });

}  // namespace
