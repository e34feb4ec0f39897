// The VCD road against a recording image library: the cue and bin names,
// the CD size code, the order of the calls, the menu file, and the
// library's fatal messages.
#include <gtest/gtest.h>

#include <string>

#include "DiscProjectResource.h"
#include "DiscTestSupport.h"
#include "VcdImageLibrary.h"
#include "dlgArchiveProgress.h"
#include "kstArchiveMenu.h"
#include "kstArchiveModule.h"
#include "nLogger.h"

using namespace disctest;

namespace {

// Takes the error texts and drops them, so the failures these tests provoke put nothing on the
// screen.
void QuietErrors(const char*) {}

// Makes the program use a recording library for as long as the object lives, and gives access to
// the calls it recorded. The second argument is the type of message the library sends during
// Create; 0 is the plain run.
struct Recording {
    explicit Recording(const char* dll = "recording_vcd.dll", int createLogType = 0)
    {
        SetVcdImageLibraryName(dll);
        // Loading the same library again gives the same instance with one more reference. This
        // reference keeps the record in memory after the code under test has let the library go.
        module = ::LoadLibraryA(dll);
        reinterpret_cast<void(WINAPI*)(int)>(reinterpret_cast<void*>(::GetProcAddress(module, "RecordingReset")))(
            createLogType);
    }
    ~Recording()
    {
        // The name is cleared first, so that no later test goes on using the recording library.
        SetVcdImageLibraryName(nullptr);
        ::FreeLibrary(module);
    }
    // Returns a copy, since the text belongs to the library, which the destructor unloads.
    std::string Calls()
    {
        return reinterpret_cast<const char*(WINAPI*)()>(
            reinterpret_cast<void*>(::GetProcAddress(module, "RecordedCalls")))();
    }
    HMODULE module;
};

}  // namespace

TEST(VcdRoad, CueAndBinNamesOfAnImagePath)
{
    // A lower-case ".bin" or ".cue" ending is exchanged; everything else gets the new ending
    // added. So "x.BIN" becomes "x.BIN.cue", and "bin" without a dot counts as a name, not an
    // ending.
    struct Case {
        const char *image, *cue, *bin;
    } cases[] = {
        {"D:\\img\\image.bin", "D:\\img\\image.cue", "D:\\img\\image.bin"},
        {"D:\\img\\image.cue", "D:\\img\\image.cue", "D:\\img\\image.bin"},
        {"D:\\img\\x.BIN", "D:\\img\\x.BIN.cue", "D:\\img\\x.BIN.bin"},
        {"D:\\img\\x.iso", "D:\\img\\x.iso.cue", "D:\\img\\x.iso.bin"},
        {"bin", "bin.cue", "bin.bin"},
    };
    for (const Case& c : cases) {
        CString cue, bin;
        VcdImageNames(c.image, cue, bin);
        EXPECT_STREQ(cue, c.cue);
        EXPECT_STREQ(bin, c.bin);
    }
}

TEST(VcdRoad, CDSizeCodeFromTheMediumSize)
{
    kstArchiveModule module;
    module.InitDefaults();
    // Both limits lie about half a percent below the plain sizes: 650 times 1048576 is 681574400,
    // and 700 times 1048576 is 734003200.
    EXPECT_EQ(EstimateMuxedSize(650, 1024, 2048), 678183482LL);
    EXPECT_EQ(EstimateMuxedSize(700, 1024, 2048), 730351442LL);
    // The limits are inclusive: 678183482 still gets code 0 and one byte more gets 1. A full
    // 734003200 is already above the second limit and gets 2, while a size of 0 gets 0.
    struct Case {
        long long size;
        int code;
    } cases[] = {{678183482LL, 0}, {678183483LL, 1}, {730351442LL, 1}, {730351443LL, 2}, {734003200LL, 2}, {0, 0}};
    for (const Case& c : cases) {
        module.m_MediumSize = c.size;
        EXPECT_EQ(VcdCDSizeCode(module), c.code) << c.size;
    }
}

TEST(VcdRoad, CallsInOrderWithTheMenuFile)
{
    nLogger::SetErrorPresenter(QuietErrors);
    nLogger log;
    TestHost host("vcd_calls");
    // The host's value reaches SetEnableMenu, as the 0 in the expected calls shows; the next test
    // gets 1. The menu file is handed over even with 0.
    host.m_EnableMenu = 0;
    Recording recording;
    // The request holds pointers to the tracks, so they are declared before the module and outlive
    // it.
    TestTrack one(In("vcd1.mpg")), two(In("vcd2.mpg"));
    kstArchiveModule module;
    module.InitDefaults();
    module.m_Request.m_Tracks.Add(&one);
    module.m_Request.m_Tracks.Add(&two);
    module.m_Request.m_ProjectType = 1;
    module.m_Request.m_TVStandard = 1;
    // The menu renders and multiplexes its still; the library gets its
    // program stream.
    kstArchiveMenu* menu = new kstArchiveMenu;
    module.m_Request.m_pMenu = menu;
    const std::string image = Out("vcd_calls\\image\\disc.bin");
    module.m_Request.m_ImageFile = image.c_str();
    EXPECT_TRUE(module.VCDImageCreate());
    // Asked after the run, in which the menu makes its file, and before Destroy ends the menu.
    std::string menuFile = menu->GetMenuFile();
    // The whole record is compared as one text, so a missing, extra or swapped call fails the
    // test. Create's return is a line of its own, which proves that the library is released only
    // after Create has ended.
    std::string expected = "InitVideoCD\nSetCDSize 2\nSetMenufile " + menuFile + "\nAddTracks " + In("vcd1.mpg") +
                           "\nAddTracks " + In("vcd2.mpg") + "\nSetType 2\nSetCuefile " +
                           Out("vcd_calls\\image\\disc.cue") + "\nSetBinfile " + image +
                           "\nSetVolumeName VERIZADE\nSetLog\nSetEnableMenu 0\nCreate\nCreate returns\nReleaseVideoCD\n";
    EXPECT_EQ(recording.Calls(), expected);
    menu->Destroy();
}

TEST(VcdRoad, NoMenuNoTracksAndTypeVcd)
{
    nLogger::SetErrorPresenter(QuietErrors);
    nLogger log;
    TestHost host("vcd_empty");
    Recording recording;
    kstArchiveModule module;
    module.InitDefaults();
    // Project type 0 reaches the library as type 1, where type 1 in the test above became 2.
    module.m_Request.m_ProjectType = 0;
    // An ending other than .bin or .cue stays in the names, which become x.iso.cue and x.iso.bin.
    const std::string image = Out("vcd_empty\\x.iso");
    module.m_Request.m_ImageFile = image.c_str();
    EXPECT_TRUE(module.VCDImageCreate());
    // Without tracks there is no AddTracks line either, and the image still counts as made.
    std::string expected = "InitVideoCD\nSetCDSize 2\nSetType 1\nSetCuefile " + image + ".cue\nSetBinfile " + image +
                           ".bin\nSetVolumeName VERIZADE\nSetLog\nSetEnableMenu 1\nCreate\nCreate returns\n"
                           "ReleaseVideoCD\n";
    EXPECT_EQ(recording.Calls(), expected) << "no menu: no SetMenufile";
}

TEST(VcdRoad, FatalMessageFailsAndStillReleases)
{
    nLogger::SetErrorPresenter(QuietErrors);
    nLogger log;
    TestHost host("vcd_fatal");
    // Both message types must make the image fail although Create itself returns in the usual way.
    for (int type : {4, 5}) {
        Recording recording("recording_vcd.dll", type);
        kstArchiveModule module;
        module.InitDefaults();
        module.m_Request.m_ProjectType = 0;
        std::string image = Out("vcd_fatal\\f.bin");
        module.m_Request.m_ImageFile = image.c_str();
        // The log is shared by both rounds, so the search starts at the entries of this one;
        // otherwise the first round's message would satisfy the second.
        int before = log.GetCount();
        EXPECT_FALSE(module.VCDImageCreate()) << type;
        std::string calls = recording.Calls();
        // The failure must not skip the release: it has to follow directly on Create's return.
        EXPECT_NE(calls.find("Create returns\nReleaseVideoCD\n"), std::string::npos) << calls;
        // The message ends in a percent sign. An exact match shows that it was logged as plain
        // text and not used as a format.
        bool logged = false;
        for (int i = before; i < log.GetCount(); ++i)
            logged |= std::string(log.GetItem(i)->GetText(0)) == "scripted message 100%";
        EXPECT_TRUE(logged);
    }
    // The same course with message type 2 must succeed, so it is the type that decides and not the
    // mere arrival of a message.
    Recording information("recording_vcd.dll", 2);
    kstArchiveModule module;
    module.InitDefaults();
    module.m_Request.m_ProjectType = 0;
    std::string image = Out("vcd_fatal\\i.bin");
    module.m_Request.m_ImageFile = image.c_str();
    EXPECT_TRUE(module.VCDImageCreate()) << "information only";
}

TEST(VcdRoad, StopEndsTheImageAndRemovesWhatItWrote)
{
    nLogger::SetErrorPresenter(QuietErrors);
    nLogger log;
    TestHost host("vcd_stop");
    Recording recording;
    kstArchiveModule module;
    module.InitDefaults();
    module.m_Request.m_ProjectType = 0;
    // Both files are created empty and their handles closed at once, because a handle opened
    // without sharing would keep them from being deleted.
    const std::string image = Out("vcd_stop\\s.bin"), cue = Out("vcd_stop\\s.cue");
    module.m_Request.m_ImageFile = image.c_str();
    // What the library had written when the user pressed Stop.
    for (const std::string& file : {image, cue})
        ::CloseHandle(::CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    dlgArchiveProgress window;
    window.Create(IDD_ARCHIVE_PROGRESS, nullptr);
    // Pressed while the image is written: the click waits in the queue for
    // the progress report.
    ::PostMessageA(window.GetSafeHwnd(), WM_COMMAND, IDC_PROGRESS_STOP, 0);
    // The wait goes a little beyond the pump interval, so that the next progress report is due to
    // handle the queue and finds the click.
    int before = log.GetCount();
    ::Sleep(kArchivePumpInterval + 20);
    EXPECT_FALSE(module.VCDImageCreate());
    window.DestroyWindow();
    // The window object lives on this test's stack, so the global pointer must not outlast it and
    // reach the next test.
    g_pArchiveProgress = nullptr;
    // A stop takes the same way out as a finished image: Create returns, then the library is
    // released.
    EXPECT_NE(recording.Calls().find("Create returns\nReleaseVideoCD\n"), std::string::npos);
    EXPECT_FALSE(FileExists(image));
    EXPECT_FALSE(FileExists(cue));
    bool said = false;
    for (int i = before; i < log.GetCount(); ++i)
        said |= std::string(log.GetItem(i)->GetText(0)).find("VCD image creation stopped") != std::string::npos;
    EXPECT_TRUE(said);
}

TEST(VcdRoad, StopEndsTheImageLibrarysWritingAndLeavesNoFile)
{
    nLogger::SetErrorPresenter(QuietErrors);
    nLogger log;
    TestHost host("vcd_stop_real");
    // This library keeps no record of calls, so the test judges by the result, the time taken, the
    // files and the log.
    SetVcdImageLibraryName("vexaBurnVCD.dll");
    kstArchiveModule module;
    module.InitDefaults();
    module.m_Request.m_ProjectType = 1;
    TestTrack track(In("svcd1.mpg"));
    module.m_Request.m_Tracks.Add(&track);
    const std::string image = Out("vcd_stop_real\\s.bin"), cue = Out("vcd_stop_real\\s.cue");
    module.m_Request.m_ImageFile = image.c_str();
    dlgArchiveProgress window;
    window.Create(IDD_ARCHIVE_PROGRESS, nullptr);
    ::PostMessageA(window.GetSafeHwnd(), WM_COMMAND, IDC_PROGRESS_STOP, 0);
    ::Sleep(kArchivePumpInterval + 20);
    // Taken just before the run, so that entries made while the window was set up do not count.
    int before = log.GetCount();
    const DWORD start = ::GetTickCount();
    EXPECT_FALSE(module.VCDImageCreate());
    // The bound shows that the stop takes effect during the work; a late check after the whole
    // image was written could also leave no files.
    EXPECT_LT(::GetTickCount() - start, 1000u);
    window.DestroyWindow();
    g_pArchiveProgress = nullptr;
    // There is no Recording object here to clear the name, so the test does it itself.
    SetVcdImageLibraryName(nullptr);
    EXPECT_FALSE(FileExists(image));
    EXPECT_FALSE(FileExists(cue));
    bool said = false, failed = false;
    // One pass looks for both texts: the notice of the stop must be there, and the message of a
    // failed write must not.
    for (int i = before; i < log.GetCount(); ++i) {
        const std::string text = log.GetItem(i)->GetText(0);
        said |= text.find("VCD image creation stopped") != std::string::npos;
        failed |= text.find("writing the image failed") != std::string::npos;
    }
    EXPECT_TRUE(said);
    EXPECT_FALSE(failed) << "a stop is no failure";
}

TEST(VcdRoad, IncompleteLibraryIsRefusedBeforeItsFirstCall)
{
    nLogger::SetErrorPresenter(QuietErrors);
    nLogger log;
    TestHost host("vcd_refused");
    // The refusal has to come while the library is being taken into use: the record stays empty,
    // without even InitVideoCD.
    Recording recording("recording_vcd_nomenu.dll");
    kstArchiveModule module;
    module.InitDefaults();
    module.m_Request.m_ProjectType = 0;
    std::string image = Out("vcd_refused\\r.bin");
    module.m_Request.m_ImageFile = image.c_str();
    EXPECT_FALSE(module.VCDImageCreate());
    EXPECT_EQ(recording.Calls(), "");
    // 300 letters exceed MAX_PATH (260) whatever the length of the folder before them.
    std::string tooLong = Out("vcd_refused\\") + std::string(300, 'x') + ".bin";
    // Switches to the library that the other tests run with success, so that the path is left as
    // the reason for the refusal.
    SetVcdImageLibraryName("recording_vcd.dll");
    module.m_Request.m_ImageFile = tooLong.c_str();
    EXPECT_FALSE(module.VCDImageCreate()) << "an over-long image path is refused, not cut";
}

// Found by damaging the VCD image library's input: an SVCD track without
// motion video tripped an assertion of the library's lists (an abort). It
// is refused before the image is written.
TEST(VcdRoad, TrackWithoutVideoFailsTheImageAndKeepsTheProcess)
{
    nLogger::SetErrorPresenter(QuietErrors);
    nLogger log;
    TestHost host("vcd_novideo");
    // No recording library here: the track has to be examined by the code that really reads it.
    SetVcdImageLibraryName(nullptr);
    TestTrack audio(In("audio_only.mpg"));
    kstArchiveModule module;
    module.InitDefaults();
    module.m_Request.m_ProjectType = 1;
    module.m_Request.m_Tracks.Add(&audio);
    std::string image = Out("vcd_novideo\\n.bin");
    module.m_Request.m_ImageFile = image.c_str();
    int before = log.GetCount();
    EXPECT_FALSE(module.VCDImageCreate());
    // A false result alone could have other causes, so the log must also name the missing video as
    // the reason.
    bool logged = false;
    for (int i = before; i < log.GetCount(); ++i)
        logged |= std::string(log.GetItem(i)->GetText(0)).find("holds no MPEG video") != std::string::npos;
    EXPECT_TRUE(logged);
}
