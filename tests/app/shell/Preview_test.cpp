// The preview dialog and the shell's dialogs the convert list opens, as
// the convert module asks for them through the shell's convert host and as
// a user drives them, by messages.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ConvertModuleHost.h"
#include "DialogDriver.h"
#include "DialogsResource.h"
#include "EncodingOptionsResource.h"
#include "ModalScript.h"
#include "ShellResource.h"
#include "kstCompressProfile.h"
#include "kstConvertHost.h"
#include "kstConvertModule.h"
#include "kstConvertTrack.h"
#include "nLogger.h"
#include "nMediaPlayer.h"

using namespace dialogdriver;

namespace {

// Fixture for tests that reach the shell through GetConvertHost(). The shell's host is installed
// before each test and cleared after it, while the common controls, COM and the logger are set up
// once for the suite.
struct ShellHost : ::testing::Test {
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX init = {sizeof init, ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
        InitCommonControlsEx(&init);
        CoInitialize(nullptr);
        nLogger::SetErrorPresenter([](const char*) {});
        // Static, so it is made on the first call and outlives every test of the suite.
        static nLogger logger;
    }
    void SetUp() override { InstallShellConvertHost(); }
    void TearDown() override { SetConvertHost(nullptr); }
};

// Null while no modal dialog holding the control is up. The scripts below then return false and
// look again on a later call.
HWND OpenDialogWith(int controlId)
{
    HWND dialog = FindModalDialog();
    return dialog && GetDlgItem(dialog, controlId) ? dialog : nullptr;
}

// Names of files and folders alike, in a set, so two snapshots compare equal whatever order the
// search returned them in. Empty if the search cannot start.
std::set<std::string> DesktopFiles()
{
    char desktop[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop);
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(desktop) + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.insert(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// How many colours a grid of 8 x 8 points over a window's client area
// shows, read from its top-level window's own surface (windows lying on
// top of it do not count).
int ColoursIn(HWND window)
{
    HWND top = GetAncestor(window, GA_ROOT);
    RECT r;
    GetClientRect(window, &r);
    // The count of 2 maps both corners of the rectangle into the top-level window's client
    // coordinates, which are the ones its GetDC surface uses.
    MapWindowPoints(window, top, reinterpret_cast<POINT*>(&r), 2);
    HDC dc = GetDC(top);
    std::set<COLORREF> colours;
    // Ninths keep the points off the edges: a window 90 pixels wide is read at offsets 10, 20 and
    // so on to 80.
    for (int i = 1; i <= 8; ++i)
        for (int j = 1; j <= 8; ++j)
            colours.insert(GetPixel(dc, r.left + (r.right - r.left) * i / 9, r.top + (r.bottom - r.top) * j / 9));
    ReleaseDC(top, dc);
    // GetPixel gives CLR_INVALID for a point outside the clipping region, which is no colour
    // shown.
    colours.erase(CLR_INVALID);
    return static_cast<int>(colours.size());
}

}  // namespace

TEST_F(ShellHost, ThePreviewOfAnAviTrackOpensPausedOnItsFirstPictureAndWritesNothing)
{
    // The convert list's preview command on its clicked track.
    kstConvertModule module;
    module.OnCmdMsg(1902, 0, nullptr, nullptr);  // DVD
    module.AddFile(FixturePath("shell/tools/source.avi").c_str());
    ASSERT_EQ(module.m_Tracks.GetCount(), 1);
    module.m_pClickedTrack = module.m_Tracks.GetAtIndex(0);
    const std::set<std::string> desktopBefore = DesktopFiles();

    // Several starting values are the opposite of what is expected below, so a step that never ran
    // cannot pass for a success.
    struct Seen {
        bool opened = false, vobListShown = true, paused = false;
        int coloursPaused = 0, stateAfterPlay = -1;
        std::string caption, length, position;
    } seen;
    DWORD start = 0;
    // The script works on the dialog while the command further down is still running it. It
    // returns false to be called again and true when finished, and leaves its findings in seen for
    // the checks afterwards.
    ModalScript script([&] {
        HWND dialog = OpenDialogWith(IDC_PREVIEW_WINDOW);
        if (!dialog)
            return false;
        nMediaPlayer* player = nMediaPlayer::PlayerOf(dialog);
        // Done on the first sighting only, so the time limit counts from the dialog's appearance
        // and not from the last call.
        if (!seen.opened) {
            seen.opened = true;
            start = GetTickCount();
            seen.caption = Text(dialog);
            seen.vobListShown = IsWindowVisible(Item(dialog, IDC_PREVIEW_VOBS)) != FALSE;
        }
        // The first picture arrives when the pause has taken effect.
        const bool paused = player && player->GetPlayState() == 3;
        const int colours = paused ? ColoursIn(Item(dialog, IDC_PREVIEW_WINDOW)) : 0;
        // Waits for both the pause and a picture of at least three colours. After 15 seconds it
        // goes on regardless, so the dialog is still closed and the expectations report what was
        // missing.
        if ((!paused || colours < 3) && GetTickCount() - start < 15000)
            return false;
        // Everything about the paused state is read before PLAY is clicked, as playing would move
        // the position.
        seen.paused = paused;
        seen.coloursPaused = colours;
        seen.length = ItemText(dialog, IDC_LENGTH_TEXT);
        seen.position = ItemText(dialog, IDC_POSITION_TEXT);
        Click(dialog, IDC_PLAY);
        if (player)
            seen.stateAfterPlay = player->GetPlayState();
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    // The script must already exist here, because the preview dialog opens and closes within this
    // call.
    module.OnCmdMsg(2280, 0, nullptr, nullptr);

    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.caption, "Preview Preprocessing");
    EXPECT_FALSE(seen.vobListShown) << "no VOB list without a DVD source";
    EXPECT_TRUE(seen.paused);
    EXPECT_GE(seen.coloursPaused, 3) << "the preview frame shows a picture, not one flat colour";
    EXPECT_EQ(seen.length, "00:00:03.00");
    EXPECT_EQ(seen.position, "00:00:00.00") << "the first picture";
    EXPECT_EQ(seen.stateAfterPlay, 1) << "PLAY runs it";
    EXPECT_EQ(DesktopFiles(), desktopBefore);
}

TEST_F(ShellHost, ADvdTitleListsItsVobsShortenedAndAMissingSourceStillOpens)
{
    kstConvertTrack track;
    track.video.file = "C:\\no such folder\\VIDEO_TS\\VTS_01_1.VOB";
    track.m_DVDSource.isDVDSource = true;
    // This path has 63 characters, well over the 40 allowed below, so it has to be shortened to
    // pass.
    track.m_DVDSource.vobfiles.Add("C:\\a rather long folder name\\of the title\\VIDEO_TS\\VTS_01_1.VOB");
    track.m_DVDSource.vobfiles.Add("C:\\a rather long folder name\\of the title\\VIDEO_TS\\VTS_01_2.VOB");
    kstCompressProfile profile;
    std::vector<std::string> vobs;
    // Neither a valid index nor CB_ERR (-1), so a script that never ran differs from a list
    // without a selection.
    int selected = -2;
    bool visible = false;
    ModalScript script([&] {
        HWND dialog = OpenDialogWith(IDC_PREVIEW_VOBS);
        if (!dialog)
            return false;
        HWND list = Item(dialog, IDC_PREVIEW_VOBS);
        vobs = ComboTexts(list);
        selected = static_cast<int>(SendMessageA(list, CB_GETCURSEL, 0, 0));
        visible = IsWindowVisible(list) != FALSE;
        // Another VOB changes nothing.
        SendMessageA(list, CB_SETCURSEL, 1, 0);
        // CB_SETCURSEL does not notify the parent, so the change a user's pick would report is
        // sent by hand.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_PREVIEW_VOBS, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return true;
    });
    GetConvertHost().ShowPreview(track, profile, 25);
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(visible);
    ASSERT_EQ(vobs.size(), 2u);
    for (const std::string& vob : vobs) {
        EXPECT_LE(vob.size(), 40u) << vob;
        EXPECT_NE(vob.find("..."), std::string::npos) << vob;
    }
    EXPECT_NE(vobs[1].find("VTS_01_2.VOB"), std::string::npos) << vobs[1];
    EXPECT_EQ(selected, 0);
}

TEST_F(ShellHost, TheCropEditorHandsBackItsAmountsOnlyOnOk)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // Two different amounts, so a mix-up of the two directions would show.
        int cropLeftRight = 5, cropTopBottom = 6;
        ModalScript script([&] {
            HWND dialog = OpenDialogWith(IDC_CROP_LEFT);
            if (!dialog)
                return false;
            // Only the left slider is moved. TBM_SETPOS sends the dialog no scroll message.
            SendDlgItemMessageA(dialog, IDC_CROP_LEFT, TBM_SETPOS, TRUE, 100);
            UpdateWindow(Item(dialog, IDC_CROP_LEFT));
            PostMessageA(dialog, WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
            return true;
        });
        EXPECT_EQ(GetConvertHost().EditCrop(720, 576, CDVDSource(), nullptr, cropLeftRight, cropTopBottom), ok);
        // The amount goes from 5 to 100 on OK and stays 5 on Cancel; the top and bottom amount
        // keeps its 6 both times.
        EXPECT_EQ(cropLeftRight, ok ? 100 : 5);
        EXPECT_EQ(cropTopBottom, 6);
    }
}
