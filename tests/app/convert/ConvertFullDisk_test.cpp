// A conversion whose movies and temporary folders are on a disk that fills
// in the middle of the track, one row a format, through the convert module
// and its real profile as the list runs drive it: the track fails, a message
// names the file and the system's reason, no result is reported, nothing of
// the track stays on the disk, its source is as it was, and the same list
// converts once there is room again.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ConvertModuleSupport.h"
#include "ConvertOptions.h"
#include "MplexFrontEnd.h"
#include "RealVideoInstall.h"
#include "RunTestSupport.h"
#include "SmallDrive.h"
#include "TestFiles.h"
#include "kstCompressProfileRun.h"

using namespace convertmodule;

namespace {

struct FullDiskRow {
    const char* name;
    UINT formatCommand;
    const char* source;      // of the list fixtures
    unsigned freeKilobytes;  // left on the drive when the run starts
    const char* pending;     // why the row cannot pass yet; null when it can
};

std::ostream& operator<<(std::ostream& os, const FullDiskRow& row)
{
    return os << row.name;
}

const FullDiskRow kRows[] = {
    {"vcd", 1900, "program.mpg", 96, nullptr},
    {"svcd", 1901, "program.mpg", 96, nullptr},
    {"dvd", 1902, "program.mpg", 160, nullptr},
    {"avi", 1903, "program.mpg", 96, "the AVI run does not end when its file cannot grow"},
    {"mp4", 1988, "program.mpg", 8, nullptr},
    {"3gp", 1986, "program.mpg", 4, nullptr},
    {"wmv", 1929, "program.mpg", 16, "the ASF writer's failure reaches the log as E_FAIL, without file or reason"},
    {"real", 1928, "program.mpg", 16, "the RealVideo converter's failure names the file but not the reason"},
};

const UINT kRealVideoCommand = 1928;
const UINT kAviCommand = 1903;
const char kMpegCompressor[] = "@device:sw:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\Tervalis MPEG Video Encoder";

// The module's completions, counted on their way through.
class CountingModule : public kstConvertModule {
public:
    void OnConvertComplete(ConvertResultArray& results) override
    {
        ++completions;
        failed = failed || results.m_bFailed;
        kstConvertModule::OnConvertComplete(results);
    }
    int completions = 0;
    bool failed = false;
};

std::vector<std::string> g_muxErrors;
void RecordMuxError(const char* message)
{
    g_muxErrors.push_back(message ? message : "");
}

class ConvertFullDisk : public ::testing::TestWithParam<FullDiskRow> {
protected:
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        g_muxErrors.clear();
        previousMuxBox = SetMuxErrorBox(&RecordMuxError);
        if (GetParam().formatCommand == kRealVideoCommand)
            real.reset(new realvideotest::UnattendedRealVideo);
    }
    void TearDown() override
    {
        SetMuxErrorBox(previousMuxBox);
        if (HasFailure())
            std::printf("%s", Messages().c_str());
        CoUninitialize();
    }

    // The folders of the host and the options in `folder`.
    void UseFolder(const std::string& folder)
    {
        host.movieDir = folder + "\\movies";
        host.tempDir = folder + "\\temp";
        host.imageDir = folder + "\\images";
        CreateDirectoryA(host.tempDir.c_str(), nullptr);
        g_ConvertOptions = ConvertOptions();
        g_ConvertOptions.TempDir = host.tempDir.c_str();
        g_ConvertOptions.ItemDir = folder.c_str();
    }

    // Converts the row's source in a module of its own until the list ends.
    void Run(CountingModule& module)
    {
        const FullDiskRow& row = GetParam();
        Command(module, row.formatCommand);
        module.AddFile(mvxtest::fixturePath("convert", std::string("list/in/") + row.source).c_str());
        ASSERT_EQ(module.m_Tracks.GetCount(), 1);
        if (row.formatCommand == kAviCommand) {
            dsuAVICompressProfile* avi = module.m_Profile.GetCurrentAVIProfile();
            avi->CompressVideo = true;
            avi->m_VideoCompressor.Configure(kMpegCompressor);
        }
        Command(module, 2258);
        ASSERT_TRUE(module.IsRunning());
        ASSERT_TRUE(runtest::PumpUntil([&] { return !module.IsRunning(); }, 180000));
        runtest::Pump(300);
    }

    // Everything the run said: log lines, message boxes, multiplexer errors.
    std::string Messages()
    {
        std::string text;
        for (int i = 0; i < log.log.GetCount(); ++i)
            text += std::string("log: ") +
                    static_cast<const char*>(static_cast<kstLogEntry*>(log.log.GetItem(i))->m_strText) + "\n";
        for (const std::string& box : host.boxes)
            text += "box: " + box + "\n";
        for (const std::string& error : g_muxErrors)
            text += "multiplexer: " + error + "\n";
        return text;
    }

    RecordingHost host;
    LogLines log;
    std::unique_ptr<realvideotest::UnattendedRealVideo> real;
    MuxErrorBoxProc previousMuxBox = nullptr;
};

TEST_P(ConvertFullDisk, FailsSayingWhereAndWhyLeavesNothingAndTheNextRunConverts)
{
    MVX_REQUIRE_SMALL_DRIVE();
    const FullDiskRow& row = GetParam();
    if (row.pending)
        GTEST_SKIP() << row.pending;
    if (real) {
        ASSERT_FALSE(real->installed.empty()) << "realvidenc.dll is not registered";
    }
    const std::string source = mvxtest::fixturePath("convert", std::string("list/in/") + row.source);
    const std::vector<std::uint8_t> sourceBytes = mvxtest::readWholeFile(source);
    ASSERT_FALSE(sourceBytes.empty()) << source;

    mvxtest::SmallDrive drive;
    const std::string folder = drive.Folder(std::string("convert_") + row.name);
    UseFolder(folder);
    ASSERT_TRUE(drive.LeaveFree(row.freeKilobytes * 1024ull));
    {
        CountingModule module;
        Run(module);
        EXPECT_EQ(module.m_Results.GetSize(), 0);
        EXPECT_TRUE(module.completions == 0 || module.failed) << module.completions;
        const std::string said = Messages();
        EXPECT_NE(said.find(mvxtest::SmallDrive::DiskFullText()), std::string::npos) << said;
        EXPECT_NE(said.find(folder + "\\"), std::string::npos) << said;
        const std::vector<std::string> left = mvxtest::SmallDrive::FilesUnder(folder);
        EXPECT_TRUE(left.empty()) << left.front();
    }
    EXPECT_EQ(mvxtest::readWholeFile(source), sourceBytes);

    drive.RemoveBallast();
    host.boxes.clear();
    g_muxErrors.clear();
    CountingModule next;
    Run(next);
    EXPECT_FALSE(next.failed) << Messages();
    ASSERT_EQ(next.m_Results.GetSize(), 1) << Messages();
    EXPECT_GT(runtest::FileSize(next.m_Results[0]->result.m_File.GetPath()), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, ConvertFullDisk, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FullDiskRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
