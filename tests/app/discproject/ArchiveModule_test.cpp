// The archive module's dispatch by mode and project type, its defaults,
// the DVD library callbacks and what it keeps of a request once the caller
// has freed it.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DiscProjectResource.h"
#include "DiscTestSupport.h"
#include "ProcessUtilities.h"
#include "VcdImageLibrary.h"
#include "dlgArchiveProgress.h"
#include "kstArchiveModule.h"
#include "nLogger.h"

using namespace disctest;

namespace {

void QuietErrors(const char*) {}

// The dispatch being tested is the real one of the base class; only the four makers are replaced.
// Each notes its name in m_Calls in call order and answers as the test has set, so no image or
// disc is made.
class RecordingModule : public kstArchiveModule {
public:
    bool VCDImageCreate() override { return Record("vcd"); }
    bool DVDImageCreate() override { return Record("dvd"); }
    bool DataImageCreate() override { return Record("data"); }
    // Record stands first, so a burn set to fail is still noted. It answers true for "burn", which
    // leaves m_BurnResult to decide.
    bool Burn() override { return Record("burn") && m_BurnResult; }
    bool Record(const char* what)
    {
        m_Calls.push_back(what);
        return std::strcmp(what, "burn") == 0 || m_ImageResult;
    }
    std::vector<std::string> m_Calls;
    bool m_ImageResult = true;
    bool m_BurnResult = true;
};

std::string Joined(const std::vector<std::string>& calls)
{
    std::string text;
    // The space goes before each call but the first: {"dvd", "burn"} gives "dvd burn", and no
    // calls give "".
    for (const std::string& call : calls)
        text += (text.empty() ? "" : " ") + call;
    return text;
}

class ProgressWindow {
public:
    ProgressWindow()
    {
        window.Create(IDD_ARCHIVE_PROGRESS, nullptr);
    }
    ~ProgressWindow()
    {
        window.DestroyWindow();
        // Cleared by hand so that later code cannot find the address of a dialog that goes away
        // with this object.
        g_pArchiveProgress = nullptr;
    }
    int Position()
    {
        PumpMessages(false);
        return static_cast<int>(::SendDlgItemMessageA(window.GetSafeHwnd(), IDC_PROGRESS_BAR, PBM_GETPOS, 0, 0));
    }
    dlgArchiveProgress window;
};

}  // namespace

TEST(ArchiveModule, ModesDecideWhatIsMadeAndTheResult)
{
    nLogger log;
    // Mode 1 makes the image, mode 2 makes and burns it, and the other modes tried do nothing yet
    // succeed. In mode 2 a failed image ends the run: {2, false, true} records "dvd" without
    // "burn" and returns false.
    struct Case {
        int mode;
        bool imageOk, burnOk;
        const char* calls;
        bool result;
    } cases[] = {
        {0, true, true, "", true},           {1, true, true, "dvd", true},    {1, false, true, "dvd", false},
        {2, true, true, "dvd burn", true},   {2, false, true, "dvd", false},  {2, true, false, "dvd burn", false},
        {3, true, true, "", true},           {7, true, true, "", true},
    };
    for (const Case& c : cases) {
        RecordingModule module;
        module.InitDefaults();
        module.m_ImageResult = c.imageOk;
        module.m_BurnResult = c.burnOk;
        nArchiveTrackArray request;
        request.m_ProjectType = 2;
        request.m_Mode = c.mode;
        EXPECT_EQ(module.Archive(&request), c.result) << "mode " << c.mode;
        EXPECT_EQ(Joined(module.m_Calls), c.calls) << "mode " << c.mode;
    }
}

TEST(ArchiveModule, ProjectTypesPickTheirBuilderAndOthersAreIllegal)
{
    nLogger log;
    const char* builders[] = {"vcd", "vcd", "dvd", "data", "data", ""};
    // Types 0 and 1 share the VCD builder, 3 and 4 the data builder. Type 5 has none, so no maker
    // is called and ImageCreate returns false.
    for (int type = 0; type <= 5; ++type) {
        RecordingModule module;
        module.InitDefaults();
        module.m_Request.m_ProjectType = type;
        EXPECT_EQ(module.ImageCreate(), type <= 4) << type;
        EXPECT_EQ(Joined(module.m_Calls), builders[type]) << type;
    }
}

TEST(ArchiveModule, DefaultsApplyOnceAndTheImageDefaultsToImageDir)
{
    nLogger log;
    TestHost host("defaults");
    RecordingModule module;
    module.InitDefaults();
    EXPECT_EQ(module.m_Request.m_ProjectType, 2);
    // This is 700 * 1024 * 1024 bytes.
    EXPECT_EQ(module.m_MediumSize, 734003200LL);
    EXPECT_EQ(module.m_CustomSizeMB, 20);
    EXPECT_EQ(module.m_SectorSize, 2048);
    EXPECT_STREQ(module.m_ImagePath, (host.m_Image + "\\image.bin").c_str());
    module.m_Request.m_ProjectType = 1;
    module.m_MediumSize = 12345;
    // A second call must not bring the defaults back over values set since the first.
    module.InitDefaults();
    EXPECT_EQ(module.m_Request.m_ProjectType, 1);
    EXPECT_EQ(module.m_MediumSize, 12345);
    EXPECT_TRUE(module.ImageCreate());
    EXPECT_STREQ(module.m_Request.m_ImageFile, module.m_ImagePath);
    EXPECT_TRUE(DoArchiveUdfImage(1));
}

TEST(ArchiveModule, ProgressCallbackShowsPercentOfEachStep)
{
    nLogger log;
    EXPECT_EQ(ArchiveProgressCallback(10, 100), 0) << "no window: nothing stops";
    ProgressWindow progress;
    // With a total of 0, done is itself the percentage. A count past the total starts over: 5 of 4
    // counts as 1 of 4 and shows 25, while 4 of 4 shows 100 and not 0.
    struct Case {
        int done, total, shown;
    } cases[] = {{30, 0, 30}, {100, 100, 100}, {5, 4, 25}, {50, 200, 25}, {4, 4, 100}, {7, 7, 100}};
    // Each case first waits out the pump interval, or the callback would leave the bar where it
    // was.
    for (const Case& c : cases) {
        ::Sleep(kArchivePumpInterval + 20);
        EXPECT_EQ(ArchiveProgressCallback(c.done, c.total), 0);
        EXPECT_EQ(progress.Position(), c.shown) << c.done << " of " << c.total;
    }
    // Calls in between move nothing: a bar position for every pack made
    // authoring many times slower.
    ::Sleep(kArchivePumpInterval + 20);
    ArchiveProgressCallback(10, 100);
    // These 29 calls follow within the interval, so the bar stays at the 10 drawn before them.
    for (int done = 11; done < 40; ++done)
        ArchiveProgressCallback(done, 100);
    EXPECT_EQ(progress.Position(), 10);
    ::Sleep(kArchivePumpInterval + 20);
    ArchiveProgressCallback(40, 100);
    ::SendMessageA(progress.window.GetSafeHwnd(), WM_COMMAND, IDC_PROGRESS_STOP, 0);
    // No wait comes before this call: a stop has to be reported even between two bar updates, and
    // the 60 is not drawn.
    EXPECT_EQ(ArchiveProgressCallback(60, 100), kArchiveStop) << "the library stops on -1";
    EXPECT_EQ(progress.Position(), 40);
}

TEST(ArchiveModule, LogCallbackMapsTypesAndKeepsDebugOutOfTheLog)
{
    nLogger::SetErrorPresenter(QuietErrors);
    nLogger log;
    int before = log.GetCount();
    // The percent signs show that the text is not used as a format, where %s and %n would reach
    // for arguments nobody passed.
    EXPECT_EQ(ArchiveLogCallback(3, "debug %s %n"), 0);
    EXPECT_EQ(log.GetCount(), before);
    ArchiveLogCallback(1, "100% done");
    ArchiveLogCallback(0, "broken");
    ASSERT_EQ(log.GetCount(), before + 2);
    EXPECT_STREQ(log.GetItem(before)->GetText(0), "DVDCreate: 100% done");
    EXPECT_STREQ(log.GetItem(before + 1)->GetText(0), "DVDCreate: broken");
}

// The caller frees its tracks and image name right after DoArchive; a later
// image must neither read them nor lose the image name.
TEST(ArchiveModule, AFreedRequestIsNeverTouchedAgain)
{
    nLogger::SetErrorPresenter(QuietErrors);
    nLogger log;
    TestHost host("freed");
    SetVcdImageLibraryName("missing_vcd_library.dll");
    RecordingModule module;
    module.InitDefaults();
    const std::string name = Out("freed\\image\\movie.bin");
    {
        auto track = std::make_unique<TestTrack>(In("vcd1.mpg"));
        std::unique_ptr<char[]> imageName(new char[name.size() + 1]);
        std::strcpy(imageName.get(), name.c_str());
        nArchiveTrackArray request;
        request.m_Tracks.Add(track.get());
        request.m_ProjectType = 0;
        request.m_Mode = 1;
        request.m_ImageFile = imageName.get();
        EXPECT_TRUE(module.Archive(&request));
        // Poison what the caller owned before it goes.
        std::memset(imageName.get(), 0xDD, name.size());
        // The memory is overwritten but not freed, so the pattern stays in place and a late use of
        // the track cannot find its old contents.
        std::memset(static_cast<void*>(track.get()), 0xDD, sizeof(TestTrack));
        track.release();  // poisoned, never to be called
    }
    EXPECT_EQ(module.m_Request.m_Tracks.GetSize(), 0);
    EXPECT_EQ(module.m_Request.m_pMenu, nullptr);
    ASSERT_NE(module.m_Request.m_ImageFile, nullptr);
    EXPECT_EQ(std::string(module.m_Request.m_ImageFile), name);
    // The real VCD builder runs on what is left: no track, no menu, and the
    // missing library ends it cleanly.
    EXPECT_FALSE(module.kstArchiveModule::VCDImageCreate());
    EXPECT_EQ(module.m_Request.m_ProjectType, 0);
    // Drops the "vcd" left by Archive, so the next check counts only the new call.
    module.m_Calls.clear();
    EXPECT_TRUE(module.ImageCreate());
    EXPECT_EQ(Joined(module.m_Calls), "vcd");
    SetVcdImageLibraryName(nullptr);
}
