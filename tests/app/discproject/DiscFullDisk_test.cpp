// Disc projects whose work folders and image are on a disk that fills in the
// middle of the run, one table a job, each row filling at another step: the
// run fails, a message names the file and the system's reason, nothing of
// the run stays on the disk, its titles are as they were, and the same
// project is made once there is room again.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DiscTestSupport.h"
#include "SmallDrive.h"
#include "TestFiles.h"
#include "kstArchiveMenu.h"
#include "kstArchiveModule.h"
#include "nLogger.h"

using namespace disctest;

namespace {

void QuietErrors(const char*) {}

struct FullDiskRow {
    const char* name;
    unsigned freeKilobytes;  // left on the drive when the run starts
    const char* says;        // what the failure says of its step
};

std::ostream& operator<<(std::ostream& os, const FullDiskRow& row)
{
    return os << row.name;
}

std::string RowName(const ::testing::TestParamInfo<FullDiskRow>& info)
{
    return info.param.name;
}

// A project whose item, work and image folders are on the small drive.
class SmallDriveProject {
public:
    SmallDriveProject(mvxtest::SmallDrive& drive, const std::string& name) : host_(name)
    {
        folder_ = drive.Folder(name);
        host_.m_Item = folder_ + "\\item";
        host_.m_Temp = folder_ + "\\temp";
        host_.m_Image = folder_ + "\\image";
        ::CreateDirectoryA(host_.m_Item.c_str(), nullptr);
        ::CreateDirectoryA(host_.m_Temp.c_str(), nullptr);
        host_.m_DeleteTempFiles = true;
    }

    // The titles, under a start menu, made into an image of the project's
    // type as the convert list asks for it; the log's texts of the run in
    // `said`.
    bool Make(int projectType, const std::vector<std::string>& titles, const std::string& image, std::string& said,
              bool dvdFolder = false)
    {
        std::vector<std::unique_ptr<TestTrack>> tracks;
        for (const std::string& title : titles)
            tracks.emplace_back(new TestTrack(title));
        std::vector<TestTrack*> pointers;
        for (auto& track : tracks)
            pointers.push_back(track.get());
        ProjectRequest project(host_, pointers, projectType, 1, image.c_str());
        project.request.m_bDvdFolder = dvdFolder;
        const int before = log_.GetCount();
        const bool made = DoArchive(&project.request);
        said.clear();
        for (int i = before; i < log_.GetCount(); ++i)
            said += std::string(log_.GetItem(i)->GetText(0)) + "\n";
        return made;
    }

    const std::string& Folder() const { return folder_; }
    TestHost& Host() { return host_; }

private:
    nLogger log_;
    TestHost host_;
    std::string folder_;
};

class DvdFullDisk : public ::testing::TestWithParam<FullDiskRow> {};

const FullDiskRow kDvdRows[] = {
    {"demultiplexing", 160, "Demultiplex error"},
    {"multiplexing", 400, "Multiplex Error"},
    {"authoring", 900, "\\DVDVolume/VIDEO_TS/"},
    {"mastering", 1800, "\\image\\disc.iso: "},
};

TEST_P(DvdFullDisk, FailsSayingWhereAndWhyLeavesNothingAndTheNextRunMakesTheImage)
{
    MVX_REQUIRE_SMALL_DRIVE();
    nLogger::SetErrorPresenter(QuietErrors);
    const FullDiskRow& row = GetParam();
    const std::vector<std::string> titles = {In("title2.mpg"), In("elem.m2v")};
    std::vector<std::vector<std::uint8_t>> before;
    for (const std::string& title : titles)
        before.push_back(mvxtest::readWholeFile(title));

    mvxtest::SmallDrive drive;
    SmallDriveProject project(drive, std::string("dvd_") + row.name);
    const std::string image = project.Host().m_Image + "\\disc.iso";
    ASSERT_TRUE(drive.LeaveFree(row.freeKilobytes * 1024ull));
    std::string said;
    EXPECT_FALSE(project.Make(2, titles, "disc.iso", said));
    EXPECT_NE(said.find(row.says), std::string::npos) << said;
    EXPECT_NE(said.find(project.Folder() + "\\"), std::string::npos) << said;
    EXPECT_NE(said.find(mvxtest::SmallDrive::DiskFullText()), std::string::npos) << said;
    const std::vector<std::string> left = mvxtest::SmallDrive::FilesUnder(project.Folder());
    EXPECT_TRUE(left.empty()) << left.front();
    for (size_t i = 0; i < titles.size(); ++i)
        EXPECT_EQ(mvxtest::readWholeFile(titles[i]), before[i]) << titles[i];

    drive.RemoveBallast();
    ASSERT_TRUE(project.Make(2, titles, "disc.iso", said)) << said;
    EXPECT_TRUE(FileExists(image));
    EXPECT_EQ(mvxtest::SmallDrive::FilesUnder(project.Folder()), std::vector<std::string>{"image\\disc.iso"});
}

INSTANTIATE_TEST_SUITE_P(Steps, DvdFullDisk, ::testing::ValuesIn(kDvdRows), RowName);

// Images of what stands, one table a job: a finished DVD folder into a
// UDF/ISO image, data files into an ISO 9660 image through the burn library,
// and a VCD's or SVCD's cue sheet and bin file through the VCD image library.
struct ImageRow {
    FullDiskRow disk;
    int projectType;
    bool dvdFolder;
    std::vector<const char*> sources;
    const char* image;                 // in the image folder
    std::vector<std::string> results;  // what a run with room leaves
};

std::ostream& operator<<(std::ostream& os, const ImageRow& row)
{
    return os << row.disk.name;
}

std::string ImageRowName(const ::testing::TestParamInfo<ImageRow>& info)
{
    return info.param.disk.name;
}

class ImageFullDisk : public ::testing::TestWithParam<ImageRow> {};

const char kUdfSays[] = "udfimage: writing the image file";
const std::vector<std::string> kIso = {"image\\disc.iso"};
const ImageRow kUdfIsoRows[] = {
    {{"dvd_folder_header", 300, kUdfSays}, 2, true, {"dvdfolder"}, "disc.iso", kIso},
    {{"dvd_folder_files", 1300, kUdfSays}, 2, true, {"dvdfolder"}, "disc.iso", kIso},
    {{"data_files", 600, "Burn: the data image"}, 3, false, {"title1.vob", "elem.m2v", "title2.mpg"}, "disc.iso", kIso},
};

const char kVcdSays[] = "writing the image file";
const std::vector<std::string> kCueBin = {"image\\disc.bin", "image\\disc.cue"};
const ImageRow kVcdRows[] = {
    {{"vcd_start", 200, kVcdSays}, 0, false, {"vcd1.mpg", "vcd2.mpg"}, "disc.bin", kCueBin},
    {{"vcd_tracks", 1000, kVcdSays}, 0, false, {"vcd1.mpg", "vcd2.mpg"}, "disc.bin", kCueBin},
    {{"svcd", 400, kVcdSays}, 1, false, {"svcd1.mpg"}, "disc.bin", kCueBin},
};

TEST_P(ImageFullDisk, FailsSayingWhereAndWhyLeavesNothingAndTheNextRunMakesTheImage)
{
    MVX_REQUIRE_SMALL_DRIVE();
    nLogger::SetErrorPresenter(QuietErrors);
    const ImageRow& row = GetParam();
    std::vector<std::string> sources;
    for (const char* source : row.sources)
        sources.push_back(In(source));
    const std::string probe = row.dvdFolder ? sources[0] + "\\VIDEO_TS\\VTS_01_1.VOB" : sources[0];
    const std::vector<std::uint8_t> before = mvxtest::readWholeFile(probe);
    ASSERT_FALSE(before.empty()) << probe;

    mvxtest::SmallDrive drive;
    SmallDriveProject project(drive, std::string("image_") + row.disk.name);
    project.Host().m_BurnLibrary = "vexaBurn.dll";
    ASSERT_TRUE(drive.LeaveFree(row.disk.freeKilobytes * 1024ull));
    std::string said;
    EXPECT_FALSE(project.Make(row.projectType, sources, row.image, said, row.dvdFolder));
    EXPECT_NE(said.find(row.disk.says), std::string::npos) << said;
    EXPECT_NE(said.find(project.Folder() + "\\image\\" + row.image), std::string::npos) << said;
    EXPECT_NE(said.find(mvxtest::SmallDrive::DiskFullText()), std::string::npos) << said;
    const std::vector<std::string> left = mvxtest::SmallDrive::FilesUnder(project.Folder());
    EXPECT_TRUE(left.empty()) << left.front();
    EXPECT_EQ(mvxtest::readWholeFile(probe), before) << probe;

    drive.RemoveBallast();
    ASSERT_TRUE(project.Make(row.projectType, sources, row.image, said, row.dvdFolder)) << said;
    EXPECT_EQ(mvxtest::SmallDrive::FilesUnder(project.Folder()), row.results);
}

INSTANTIATE_TEST_SUITE_P(UdfIso, ImageFullDisk, ::testing::ValuesIn(kUdfIsoRows), ImageRowName);
INSTANTIATE_TEST_SUITE_P(Vcd, ImageFullDisk, ::testing::ValuesIn(kVcdRows), ImageRowName);

}  // namespace
