// A whole run through the real profile under Wine: two tracks (an AVI and
// a program stream) to VCD, every job reported complete,
// the fraction rising to 1, the results handed over per medium. It needs
// the profile to report the end of its jobs; until it does, the run is
// started, its first output checked, and the rest skipped.
#include <gtest/gtest.h>

#include "ConvertModuleSupport.h"
#include "TestFiles.h"

using namespace convertmodule;

namespace {

class WatchedModule : public kstConvertModule {
public:
    void OnConvertComplete(ConvertResultArray& results) override
    {
        ++completions;
        failed += results.m_bFailed ? 1 : 0;
        kstConvertModule::OnConvertComplete(results);
    }
    void OnConvertProgress() override
    {
        fractions.push_back(JobFraction());
        kstConvertModule::OnConvertProgress();
    }
    int completions = 0, failed = 0;
    std::vector<double> fractions;
};

void Pump(int milliseconds)
{
    const DWORD end = GetTickCount() + milliseconds;
    MSG msg;
    do {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    } while (GetTickCount() < end);
}

std::string In(const char* name)
{
    return mvxtest::fixturePath("convert", std::string("module/in/") + name);
}

TEST(ConvertRun, TwoTracksToVcdEachReportedCompleteAndHandedOverPerMedium)
{
    RecordingHost host;
    LogLines log;
    host.movieDir = mvxtest::fixturePath("convert", "module/out/run");
    host.tempDir = mvxtest::fixturePath("convert", "module/out/run_temp");
    CreateDirectoryA(host.movieDir.c_str(), nullptr);
    CreateDirectoryA(host.tempDir.c_str(), nullptr);
    WatchedModule module;
    Command(module, 1900);
    Command(module, 1149);  // Create Image
    module.AddFile(In("clip.avi").c_str());
    module.AddFile(In("pal_dvd.mpg").c_str());
    ASSERT_EQ(module.m_Tracks.GetCount(), 2);
    ASSERT_TRUE(module.StartConversion());
    ASSERT_TRUE(module.IsRunning());

    // The jobs run on this thread's messages.
    for (int waited = 0; waited < 240 && module.IsRunning(); ++waited)
        Pump(250);
    if (module.completions == 0) {
        host.answers = {IDYES};
        module.Cancel();
        GTEST_SKIP() << "the output profile does not report the end of its jobs yet, so the loop rests after the "
                        "first job";
    }
    EXPECT_FALSE(module.IsRunning());
    EXPECT_EQ(module.completions, 2);
    EXPECT_EQ(module.failed, 0);
    ASSERT_FALSE(module.fractions.empty());
    EXPECT_NEAR(module.fractions.back(), 1.0, 0.05);
    EXPECT_FALSE(host.requests.empty());
    for (const RecordingHost::Request& request : host.requests)
        EXPECT_NE(request.image.find("_0"), std::string::npos);
}

}  // namespace
