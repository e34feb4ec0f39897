// The DVD road's decisions that need no outside judge: no menu, a finished
// DVD folder, the demultiplexed files of a run that fails later, projects
// refused before anything is written, Stop, the temporary authoring output
// and failures that name what failed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DiscProjectResource.h"
#include "dlgArchiveProgress.h"

#include "DiscTestSupport.h"
#include "kstArchiveMenu.h"
#include "kstArchiveModule.h"
#include "nLogger.h"

using namespace disctest;

namespace {

// Each test here hands this to nLogger::SetErrorPresenter; it ignores the text, and what a run
// said is read from the logger's entries instead.
void QuietErrors(const char*) {}

struct Project {
    explicit Project(const char* name) : host(name)
    {
        // Defaults go in first and the request's own values after them, so that the defaults
        // cannot overwrite what a test asks for.
        module.InitDefaults();
        // 2 is the type the project page leaves in the request after its DVD button, which
        // ProjectThroughTheDialogs checks.
        module.m_Request.m_ProjectType = 2;
        module.m_Request.m_TVStandard = 1;
        image = host.m_Image + "\\disc.iso";
        module.m_Request.m_ImageFile = image.c_str();
    }
    ~Project()
    {
        // This pointer, not the request's, owns the menu: a test may clear m_Request.m_pMenu and
        // the menu is still destroyed. It is null when Titles was not called.
        if (menu)
            menu->Destroy();
    }
    // The titles of the files, under a start menu.
    void Titles(const std::vector<std::string>& files)
    {
        // Call Titles once for a project. The second loop adds every track held in tracks, also
        // those a test put there itself, so another call would add them twice and lose hold of the
        // first menu.
        for (const std::string& file : files)
            tracks.emplace_back(new TestTrack(file));
        for (auto& track : tracks)
            module.m_Request.m_Tracks.Add(track.get());
        menu = new kstArchiveMenu;
        module.m_Request.m_pMenu = menu;
    }
    // Searches the entries from index from on for a part of their text. Callers pass the count
    // taken before the run, so messages of the setup do not match; with no newer entry the answer
    // is false.
    bool Logged(int from, const std::string& part)
    {
        for (int i = from; i < log.GetCount(); ++i)
            if (std::string(log.GetItem(i)->GetText(0)).find(part) != std::string::npos)
                return true;
        return false;
    }
    // Nothing of a run left: no image, no authored folder, no temporary file.
    void ExpectNothingWritten() const
    {
        EXPECT_FALSE(FileExists(image));
        EXPECT_EQ(CountFiles(host.m_Item + "\\*"), 2) << "only . and ..";
        // The temporary folder is checked by pattern and not for emptiness, since a test may keep
        // a file of its own there, as the blocker file below.
        EXPECT_EQ(CountFiles(host.m_Temp + "\\*.vob"), 0);
        EXPECT_EQ(CountFiles(host.m_Temp + "\\*_demux*"), 0);
    }
    // Declared first, so the logger is built before the host and the module and destroyed after
    // them.
    nLogger log;
    TestHost host;
    kstArchiveModule module;
    std::string image;
    // The request holds bare pointers to these tracks. Each has its own allocation, so its address
    // stays the same when the vector grows.
    std::vector<std::unique_ptr<TestTrack>> tracks;
    kstArchiveMenu* menu = nullptr;
};

}  // namespace

TEST(DvdRoad, WithoutMenuNothingIsWritten)
{
    nLogger::SetErrorPresenter(QuietErrors);
    nLogger log;
    Project p("dvd_nomenu");
    TestTrack track(In("title2.mpg"));
    p.module.m_Request.m_Tracks.Add(&track);
    int before = log.GetCount();
    EXPECT_FALSE(p.module.DVDImageCreate());
    bool logged = false;
    for (int i = before; i < log.GetCount(); ++i)
        logged |= std::string(log.GetItem(i)->GetText(0)) == "No Menu available";
    EXPECT_TRUE(logged);
    EXPECT_EQ(CountFiles(p.host.m_Temp + "\\*"), 2) << "only . and ..";
    EXPECT_FALSE(FileExists(p.image));
}

TEST(DvdRoad, AFinishedFolderIsMasteredDirectly)
{
    nLogger::SetErrorPresenter(QuietErrors);
    nLogger log;
    Project p("dvd_folder");
    p.module.m_Request.m_bDvdFolder = true;
    // One project runs three times: without a track, with two folders, then with one. Only the
    // last may leave an image.
    EXPECT_FALSE(p.module.DVDImageCreate()) << "no tracks";
    EXPECT_FALSE(FileExists(p.image));
    TestTrack folder(In("dvdfolder")), second(In("dvdfolder"));
    p.module.m_Request.m_Tracks.Add(&folder);
    p.module.m_Request.m_Tracks.Add(&second);
    // Two folders on one medium: refused, not the second left out.
    int before = log.GetCount();
    EXPECT_FALSE(p.module.DVDImageCreate());
    EXPECT_FALSE(FileExists(p.image));
    bool said = false;
    for (int i = before; i < log.GetCount(); ++i)
        said |= std::string(log.GetItem(i)->GetText(0)).find("holds one DVD folder") != std::string::npos;
    EXPECT_TRUE(said);
    // Tracks are appended, so without this the last run would see three folders instead of one.
    p.module.m_Request.m_Tracks.RemoveAll();
    p.module.m_Request.m_Tracks.Add(&folder);
    // No menu is set here, yet the run succeeds; without m_bDvdFolder the same lack ends the run.
    EXPECT_TRUE(p.module.DVDImageCreate());
    EXPECT_TRUE(FileExists(p.image));
    EXPECT_EQ(CountFiles(p.host.m_Item + "\\*"), 2) << "nothing authored";
}

TEST(DvdRoad, DemultiplexedFilesGoAlsoWhenALaterStepFails)
{
    nLogger::SetErrorPresenter(QuietErrors);
    nLogger log;
    Project p("dvd_failing");
    kstArchiveMenu* menu = new kstArchiveMenu;
    p.module.m_Request.m_pMenu = menu;
    TestTrack stream(In("title2.mpg")), missing(In("no_such_title.m2v"));
    // The readable stream goes in ahead of the missing one, so the run has something to
    // demultiplex before it fails.
    p.module.m_Request.m_Tracks.Add(&stream);
    p.module.m_Request.m_Tracks.Add(&missing);
    EXPECT_FALSE(p.module.DVDImageCreate()) << "the missing video fails the multiplexing";
    EXPECT_EQ(CountFiles(p.host.m_Temp + "\\*_demux*"), 0);
    EXPECT_FALSE(FileExists(p.image));
    // p.menu was never set, so the destructor of Project skips this menu and the test has to
    // destroy it.
    menu->Destroy();
}

TEST(DvdRoad, ProjectsADvdCannotHoldAreRefusedBeforeAnythingIsWritten)
{
    nLogger::SetErrorPresenter(QuietErrors);
    // The first case is one title over the limit, 11 against 10. In the second, title2.mpg and
    // elem.m2v count as standard 1 and ntsc.mpg as 2.
    struct Case {
        const char* name;
        std::vector<std::string> files;
        const char* message;
    } cases[] = {
        {"dvd_eleven", std::vector<std::string>(11, In("title2.mpg")), "A DVD menu holds at most 10 titles"},
        {"dvd_mixed", {In("title2.mpg"), In("elem.m2v"), In("ntsc.mpg")}, "mixes PAL and NTSC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p(c.name);
        p.Titles(c.files);
        int before = p.log.GetCount();
        EXPECT_FALSE(p.module.ImageCreate());
        EXPECT_TRUE(p.Logged(before, c.message));
        p.ExpectNothingWritten();
        // ExpectNothingWritten looks only for certain names in the temporary folder; this count
        // covers whatever else could be there.
        EXPECT_EQ(CountFiles(p.host.m_Temp + "\\*"), 2) << "not even the menu";
    }
}

TEST(DvdRoad, TheTitlesDecideTheTvStandard)
{
    nLogger::SetErrorPresenter(QuietErrors);
    struct Case {
        const char* file;
        // 1 stands for PAL and 2 for NTSC. 0 means no standard was found, as for the missing file
        // and the picture.
        int standard;
    } cases[] = {{"ntsc.mpg", 2}, {"title2.mpg", 1}, {"elem.m2v", 1}, {"no_such.mpg", 0}, {"broken.png", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(VideoTvStandard(In(c.file).c_str()), c.standard) << c.file;
    // A request that says PAL over NTSC titles: the titles win (the run then
    // stops for want of a menu).
    Project p("dvd_standard");
    p.Titles({In("ntsc.mpg")});
    p.module.m_Request.m_pMenu = nullptr;
    // The result is not looked at: the constructor asked for 1, ntsc.mpg gives 2, and the
    // corrected request must outlast the failed run.
    p.module.ImageCreate();
    EXPECT_EQ(p.module.m_Request.m_TVStandard, 2);
}

namespace {

// The user presses Stop as the progress window shows the given stage.
struct StopAtStage {
    // A window procedure gets no pointer to its object, so Proc finds it here. Only one
    // StopAtStage may therefore exist at a time.
    static StopAtStage* active;
    StopAtStage(dlgArchiveProgress& window, const char* stage) : dialog(window.GetSafeHwnd()), stage(stage)
    {
        status = ::GetDlgItem(dialog, IDC_PROGRESS_STATUS);
        // Set before the procedure is swapped, because Proc reads active on every message it gets.
        active = this;
        original = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrA(status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StopAtStage::Proc)));
    }
    // The old procedure goes back before active is cleared; in the other order a message in
    // between would reach Proc with a null object.
    ~StopAtStage()
    {
        ::SetWindowLongPtrA(status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        active = nullptr;
    }
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        StopAtStage* self = active;
        // A null lParam is ruled out before the string is built from it, and pressed == 0 keeps
        // Stop to one press even if the stage text is set again.
        if (message == WM_SETTEXT && lParam && self->pressed == 0 &&
            std::string(reinterpret_cast<const char*>(lParam)) == self->stage) {
            // Taken before the command is sent, so the measured time includes the handling of Stop
            // itself.
            self->pressed = ::GetTickCount();
            ::SendMessageA(self->dialog, WM_COMMAND, IDC_PROGRESS_STOP, 0);
        }
        // The text is passed on in each case, so the status line still shows the stage.
        return ::CallWindowProcA(self->original, window, message, wParam, lParam);
    }
    HWND dialog, status;
    std::string stage;
    WNDPROC original = nullptr;
    // Stays 0 until the stage has shown; the test takes 0 as "never reached".
    DWORD pressed = 0;
};
StopAtStage* StopAtStage::active = nullptr;

}  // namespace

TEST(DvdRoad, StopEndsTheRunWithinASecondAndLeavesNothing)
{
    nLogger::SetErrorPresenter(QuietErrors);
    for (const char* stage : {"Creating DVD Structure...", "Multiplexing...", "Authoring...", "Mastering..."}) {
        SCOPED_TRACE(stage);
        Project p("dvd_stop");
        p.Titles(std::vector<std::string>(6, In("title2.mpg")));
        dlgArchiveProgress window;
        window.Create(IDD_ARCHIVE_PROGRESS, nullptr);
        bool made = true;
        DWORD pressed = 0, ended = 0;
        int before = p.log.GetCount();
        {
            // The inner block ends the subclassing while the status control still exists, before
            // DestroyWindow below.
            StopAtStage user(window, stage);
            made = p.module.DVDImageCreate();
            ended = ::GetTickCount();
            pressed = user.pressed;
        }
        window.DestroyWindow();
        // Creating the window made the global point at this local object; it is reset so that the
        // next round does not find a window that is gone.
        g_pArchiveProgress = nullptr;
        ASSERT_NE(pressed, 0u) << "the stage never showed";
        EXPECT_FALSE(made);
        // The difference is unsigned, so it holds when the tick count wraps: from 0xFFFFFFF0 to
        // 0x10 gives 32.
        EXPECT_LT(ended - pressed, 1000u);
        EXPECT_TRUE(p.Logged(before, "DVD image creation stopped"));
        EXPECT_FALSE(p.Logged(before, "Error")) << "a stop is no failure";
        p.ExpectNothingWritten();
    }
}

TEST(DvdRoad, TheImageKeepsNoTemporaryAuthoringOutputWhenDeleteTempFilesIsSet)
{
    nLogger::SetErrorPresenter(QuietErrors);
    for (bool remove : {true, false}) {
        SCOPED_TRACE(remove);
        Project p("dvd_temp");
        p.host.m_DeleteTempFiles = remove;
        p.Titles({In("title2.mpg"), In("elem.m2v")});
        // A VIDEO_TS of an earlier project stays whatever this run does.
        const std::string earlier = p.host.m_Item + "\\DVDVolume\\VIDEO_TS\\VIDEO_TS.IFO";
        ::CreateDirectoryA((p.host.m_Item + "\\DVDVolume").c_str(), nullptr);
        ::CreateDirectoryA((p.host.m_Item + "\\DVDVolume\\VIDEO_TS").c_str(), nullptr);
        ::CloseHandle(::CreateFileA(earlier.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(p.module.DVDImageCreate());
        EXPECT_TRUE(FileExists(p.image));
        EXPECT_TRUE(FileExists(earlier));
        // DVDVolume is already taken by the earlier project, so this run authors into DVDVolume1,
        // which remains only when temporary files are kept.
        EXPECT_EQ(FileExists(p.host.m_Item + "\\DVDVolume1\\VIDEO_TS\\VTS_01_1.VOB"), !remove);
        EXPECT_EQ(CountFiles(p.host.m_Temp + "\\*.vob") == 0, remove);
    }
}

TEST(DvdRoad, FailuresNameWhatFailedAndLeaveNothingHalfMade)
{
    nLogger::SetErrorPresenter(QuietErrors);
    {
        // The image's folder is a file.
        Project p("dvd_nofolder");
        p.Titles({In("title2.mpg")});
        const std::string blocker = p.host.m_Temp + "\\blocker";
        ::CloseHandle(::CreateFileA(blocker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        p.image = blocker + "\\disc.iso";
        // The request was given the old path in the constructor, so the changed one has to be
        // assigned again.
        p.module.m_Request.m_ImageFile = p.image.c_str();
        int before = p.log.GetCount();
        EXPECT_FALSE(p.module.DVDImageCreate());
        EXPECT_TRUE(p.Logged(before, "Could not create the folder of the image file " + p.image));
        p.ExpectNothingWritten();
    }
    {
        // A WAV file that is none.
        Project p("dvd_badwav");
        // This track needs its own audio file, so it is placed directly; Titles with an empty list
        // then adds it to the request and makes the menu.
        p.tracks.emplace_back(new TestTrack(In("elem.m2v"), In("broken.png"), 1, 0x2002));
        p.Titles({});
        int before = p.log.GetCount();
        EXPECT_FALSE(p.module.DVDImageCreate());
        EXPECT_TRUE(p.Logged(before, "The audio " + In("broken.png") + " cannot be authored"));
        p.ExpectNothingWritten();
        EXPECT_EQ(CountFiles(p.host.m_Temp + "\\*.pcm"), 0);
    }
}
