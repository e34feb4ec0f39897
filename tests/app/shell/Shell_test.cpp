// The shell in-process: the command line's parser, the version test, the
// tray icon, the application's command routing and its drops and player
// events, the main window's own commands, and the language files over the
// program's menu. Later neighbours (convert module, timeline) are
// recording doubles.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "AppRegistry.h"
#include "CInternational.h"
#include "CTrayIcon.h"
#include "ComponentVersions.h"
#include "DiscProjectHost.h"
#include "DiscProjectShellHost.h"
#include "RegistryTestKey.h"
#include "ShellDoubles.h"
#include "ModalScript.h"
#include "ShellResource.h"
#include "TestFiles.h"
#include "kstCommandLineInfo.h"
#include "kstConvertTrack.h"
#include "kstMainDlg.h"
#include "kstOptions.h"

namespace {

// ---- command line -------------------------------------------------------------

TEST(CommandLine, FlagsFileAndValidity)
{
    // The arguments come without a program name, so the first one is parsed too. Flags are
    // case-sensitive: "/dvd" voids the line, though its file is still stored. The last file and
    // the last format win, so "/DVD /SVCD" gives ID_FORMAT_SVCD, and a command of 0 means no
    // format was named. "/?x" both asks for help and voids the line.
    struct Case {
        std::vector<const char*> args;
        bool valid;
        const char* file;
        UINT command;
        bool help;
    } cases[] = {
        {{"/DVD", "movie.mpg"}, true, "movie.mpg", ID_FORMAT_DVD, false},
        {{"movie.mpg", "/DVD"}, true, "movie.mpg", ID_FORMAT_DVD, false},
        {{"/dvd", "movie.mpg"}, false, "movie.mpg", 0, false},
        {{"a.mpg", "b.mpg"}, true, "b.mpg", 0, false},
        {{"/?", "movie.mpg"}, true, "movie.mpg", 0, true},
        {{"-help"}, true, "", 0, true},
        {{"/DVD", "/SVCD", "movie.mpg"}, true, "movie.mpg", ID_FORMAT_SVCD, false},
        {{"/?x", "movie.mpg"}, false, "movie.mpg", 0, true},
        {{"/x"}, false, "", 0, false},
        {{"/VCD", "/AVI", "/WMV", "/REAL", "/3GP", "/MP4"}, true, "", ID_FORMAT_MP4, false},
        {{"/REAL"}, true, "", ID_FORMAT_REAL, false},
        {{"/p", "x.mpg"}, false, "x.mpg", 0, false},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const char* a : c.args)
            shown += std::string(a) + " ";
        SCOPED_TRACE(shown);
        // Parsing adds to what the object already holds, so each case starts with a fresh one.
        kstCommandLineInfo info;
        AfxParseCommandLine(info, static_cast<int>(c.args.size()), c.args.data());
        EXPECT_EQ(info.m_bValid != 0, c.valid);
        EXPECT_STREQ(info.m_strFile, c.file);
        EXPECT_EQ(info.m_nCommand, c.command);
        EXPECT_EQ(info.m_bHelp != 0, c.help);
    }
}

// ---- versions -----------------------------------------------------------------

TEST(ComponentVersions, OlderComparesNumbersNotCharacters)
{
    // Only a smaller major number, or an equal major with a smaller minor, is older. Compared as
    // characters, "10" would come before "6" and "3, 10" before "3, 9"; both must count as newer.
    // Equal versions are not older, and neither is an empty text or "n/a", so an unreadable
    // version raises no complaint.
    struct Case {
        const char* text;
        int major, minor;
        bool older;
    } cases[] = {
        {"5, 0, 0, 1", 6, 0, true},   {"6, 0, 0, 2", 6, 0, false}, {"10, 0, 0, 0", 6, 0, false},
        {"3, 8, 0, 0", 3, 9, true},   {"3, 9, 0, 0", 3, 9, false}, {"4, 0, 0, 0", 3, 9, false},
        {"3, 10, 0, 0", 3, 9, false}, {"2, 0, 0, 9", 2, 1, true},  {"", 6, 0, false},
        {"n/a", 6, 0, false},         {"6.1.0.0", 6, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsVersionOlder(c.text, c.major, c.minor), c.older);
    }
}

// ---- tray icon ----------------------------------------------------------------

class CommandRecorder : public CWnd {
public:
    // A real window, never shown, because posted commands need a window handle and a message queue
    // to arrive through.
    CommandRecorder() { CreateEx(0, AfxRegisterWndClass(0), "recorder", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
    ~CommandRecorder() override { DestroyWindow(); }
    std::vector<UINT> commands;
    // Handles what is waiting in this thread's queue, for all its windows, and returns without
    // waiting for more. Commands that were posted and not sent reach the list only after this
    // call.
    void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
            commands.push_back(LOWORD(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A tray icon whose commands go to a window of the test's choice and whose mouse messages are
// supplied by the test, so that no real click is needed. It still registers with the desktop,
// hence the TrayIsUp check before each use.
class TestTray : public CAniMenuTrayIcon {
public:
    TestTray(CWnd* target) : CAniMenuTrayIcon("Tervalis Morvantix Pro", nullptr, IDR_TRAY_MENU, 0, FALSE), target(target) {}
    CWnd* target;
    int menuLoads = 0;
    // Delivers a mouse message as the notification area does, with the icon's id in wParam and the
    // mouse message in lParam. It is sent, so the icon has dealt with it on return; the command it
    // may post has not arrived yet.
    void Callback(UINT mouse) { SendMessage(CallbackMessage(), m_nid.uID, mouse); }

protected:
    CWnd* GetTarget() override { return target; }
    HMENU LoadIconMenu() override
    {
        // Counted on each request, so a test can see whether a call made the icon load its menu
        // again.
        ++menuLoads;
        return CAniMenuTrayIcon::LoadIconMenu();
    }
};

// The desktop's notification area takes icons once its window is there,
// which a desktop still starting on a loaded machine may not have yet.
bool TrayIsUp()
{
    // Looks every 50 ms for up to 20 seconds. The unsigned difference stays right when the tick
    // count wraps: from 0xFFFFFFF0 to 0x10 it is 32 ms.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 20000; Sleep(50))
        if (FindWindowA("Shell_TrayWnd", nullptr))
            return true;
    return false;
}

TEST(TrayIcon, DoubleClickPostsTheDefaultCommandOnceSingleClickNothing)
{
    ASSERT_TRUE(TrayIsUp());
    CommandRecorder target;
    TestTray tray(&target);
    ASSERT_TRUE(tray.IsEnabled());
    // The shell reads this size to know which layout of the record it was given, so a changed
    // structure or packing shows up here.
    EXPECT_EQ(tray.GetRecord().cbSize, 488u);
    EXPECT_TRUE(tray.SetMenuDefaultItem(ID_TRAY_RESTORE, FALSE));
    tray.Callback(WM_LBUTTONDOWN);
    tray.Callback(WM_LBUTTONUP);
    // Without pumping first, a command wrongly posted by the single click would still be in the
    // queue and the empty list would prove nothing.
    target.Pump();
    EXPECT_TRUE(target.commands.empty());
    tray.Callback(WM_LBUTTONDBLCLK);
    // The second button-up has no double click before it and must not post the command again.
    tray.Callback(WM_LBUTTONUP);
    tray.Callback(WM_LBUTTONUP);
    target.Pump();
    ASSERT_EQ(target.commands.size(), 1u);
    EXPECT_EQ(target.commands[0], static_cast<UINT>(ID_TRAY_RESTORE));
}

TEST(TrayIcon, TooltipIsCutAndTheSameDefaultLoadsTheMenuOnce)
{
    ASSERT_TRUE(TrayIsUp());
    CommandRecorder target;
    TestTray tray(&target);
    ASSERT_TRUE(tray.IsEnabled());
    // szTip holds 128 characters with the terminating null, so 200 letters are cut to 127.
    EXPECT_TRUE(tray.SetTooltipText(std::string(200, 'a').c_str()));
    EXPECT_EQ(std::string(tray.GetRecord().szTip), std::string(127, 'a'));
    // Loads made while the icon was being set up do not count. Of the two equal requests that
    // follow, the first loads the menu and the second finds the default already set.
    tray.menuLoads = 0;
    EXPECT_TRUE(tray.SetMenuDefaultItem(ID_TRAY_RESTORE, FALSE));
    EXPECT_TRUE(tray.SetMenuDefaultItem(ID_TRAY_RESTORE, FALSE));
    EXPECT_EQ(tray.menuLoads, 1);
    // By position: the first item of the tray menu is "Restore".
    EXPECT_TRUE(tray.SetMenuDefaultItem(0, TRUE));
    // The default was given as position 0, yet the posted command has to be the item's id: the
    // position must have been turned into the command at that place.
    tray.Callback(WM_LBUTTONDBLCLK);
    tray.Callback(WM_LBUTTONUP);
    target.Pump();
    ASSERT_EQ(target.commands.size(), 1u);
    EXPECT_EQ(target.commands[0], static_cast<UINT>(ID_TRAY_RESTORE));
}

// ---- hosts --------------------------------------------------------------------

TEST(ShellHosts, ConvertedTracksGiveTheDvdTitleTheirEditedChapters)
{
    // A result of the convert list names its track; the DVD title reads
    // that track's DVD source, where the track editor left the chapters.
    UseShellDiscProjectHost();
    kstConvertTrack track;
    track.m_DVDSource.chapterlist.Add(0);
    track.m_DVDSource.chapterlist.Add(1500);
    CDVDSource* source = GetDiscProjectHost().GetConvertTrackDvdSource(&track);
    EXPECT_EQ(source, &track.m_DVDSource);
    // EXPECT_EQ above does not end the test on failure, so the pointer is tested before it is
    // used.
    EXPECT_EQ(source ? source->chapterlist.GetSize() : 0, 2);
    EXPECT_EQ(GetDiscProjectHost().GetConvertTrackDvdSource(nullptr), nullptr);
    // The host is shared by the whole process, so it is taken out again before other tests run.
    SetDiscProjectHost(nullptr);
}

// ---- application commands ---------------------------------------------------

class TestCmdUI : public CCmdUI {
public:
    // Carries only the id. No menu or control stands behind it, so the overrides record the
    // answers and leave the base class out.
    explicit TestCmdUI(UINT id) { m_nID = id; }
    void Enable(BOOL on) override
    {
        enableCalls++;
        enabled = on != FALSE;
    }
    void SetCheck(int check) override { checked = check; }
    void SetText(LPCSTR) override {}
    // Tells an item that was answered with "disabled" from one that nobody answered, since enabled
    // is false in both cases.
    int enableCalls = 0;
    bool enabled = false;
    // Stays -1 until SetCheck is called, which keeps "no mark asked for" apart from 0, an
    // unchecked item.
    int checked = -1;
};

// Gives each test a new TestApp with a recording double for the converter and one for the cutter,
// and its registry settings under a test key. The doubles belong to the fixture and outlive the
// application, which TearDown deletes.
class AppTest : public testing::Test {
protected:
    void SetUp() override
    {
        key.SetDword(HKEY_CURRENT_USER, "LogErrorMessageBoxes", 0);
        // The registry root is a global. It is pointed at the test key before the application is
        // created, so its first reads already go there.
        lstrcpynA(g_AppRegistryRoot, key.Path(), sizeof(g_AppRegistryRoot));
        app = new TestApp;
        app->m_pConvertModule = &convert;
        app->m_pEditModule = &timeline;
        // Both targets claim the same four ids, so the mode alone decides which of them gets a
        // command. The DVD and target folder ids are claimed by the converter's target only.
        convert.target.claims = {ID_OPEN_VIDEO, ID_DELETE_SELECTED, 57601, 57603, ID_ADD_DVD_FOLDER,
                                 ID_OPEN_TARGET_FOLDER};
        timeline.target.claims = {ID_OPEN_VIDEO, ID_DELETE_SELECTED, 57601, 57603};
    }
    void TearDown() override
    {
        if (parent)
            DestroyWindow(parent);
        // The application goes while the root still names the test key, so a write during its
        // destruction cannot reach the default root.
        delete app;
        lstrcpynA(g_AppRegistryRoot, APP_REGISTRY_ROOT_DEFAULT, sizeof(g_AppRegistryRoot));
    }
    // The null info makes this a real command; with a record in its place nothing would run.
    BOOL Command(UINT id) { return app->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
    // A child window with a control id, as the pages' lists are.
    HWND Control(int id)
    {
        // Made on first use and shared by the controls of a test. Destroying it in TearDown
        // destroys them as well.
        if (!parent)
            parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        // For a child window the menu argument carries the control id, which is what the drop
        // handler has to go by.
        return CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 1, 1, parent, reinterpret_cast<HMENU>(id), nullptr,
                               nullptr);
    }
    // Calls the application's drop handler directly, with no mouse or drop handle involved. The
    // control id of the window decides where the files go.
    void Drop(HWND window, std::initializer_list<const char*> paths)
    {
        nArray<nFilePath> files;
        for (const char* p : paths)
            files.Add(nFilePath(p));
        app->OnDropFiles(window, files);
    }
    // Fills the playlist by way of a drop, so its rules for duplicates apply here too.
    void AddEntries(std::initializer_list<const char*> paths) { Drop(Control(IDC_PLAYLIST), paths); }

    RegistryTestKey key;
    RecordingConvertModule convert;
    RecordingEditModule timeline;
    TestApp* app = nullptr;
    HWND parent = nullptr;
};

TEST_F(AppTest, ModeDependentCommandsReachTheirTargets)
{
    // The id that arrives can differ from the one sent. ID_FILE_MEDIA, for example, reaches the
    // converter's target as ID_OPEN_VIDEO in mode 0 and the timeline's target under the same id in
    // mode 2.
    struct Case {
        int mode;
        UINT id;
        RecordingTarget* target;  // null: the application itself
        UINT arrives;
    } cases[] = {
        {0, ID_FILE_MEDIA, &convert.target, ID_OPEN_VIDEO},
        {2, ID_FILE_MEDIA, &timeline.target, ID_OPEN_VIDEO},
        {0, ID_EDIT_DELETE, &convert.target, ID_DELETE_SELECTED},
        {2, ID_EDIT_DELETE, &timeline.target, ID_DELETE_SELECTED},
        {0, ID_FILE_LOAD_SETTINGS, &convert.target, 57601},
        {0, ID_FILE_SAVE_SETTINGS, &convert.target, 57603},
        {2, ID_FILE_LOAD_SETTINGS, &timeline.target, 57601},
        {2, ID_FILE_SAVE_SETTINGS, &timeline.target, 57603},
        {0, ID_FILE_DVD, &convert.target, ID_ADD_DVD_FOLDER},
        {0, ID_OPEN_TARGET_FOLDER, &convert.target, ID_OPEN_TARGET_FOLDER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " in mode " + std::to_string(c.mode));
        convert.target.calls.clear();
        timeline.target.calls.clear();
        // The mode is set after the records are cleared, so a command sent by the switch itself
        // would break the count of one below.
        app->SetUIMode(c.mode, false);
        EXPECT_TRUE(Command(c.id));
        ASSERT_EQ(c.target->calls.size(), 1u);
        EXPECT_EQ(c.target->calls[0].id, c.arrives);
        RecordingTarget* other = c.target == &convert.target ? &timeline.target : &convert.target;
        EXPECT_TRUE(other->calls.empty());
    }
    // Converter-only commands do nothing elsewhere.
    convert.target.calls.clear();
    // The converter's target still claims the ids these two commands arrive as, so an empty record
    // means that the application held them back.
    app->SetUIMode(UIMODE_PLAYER, false);
    Command(ID_FILE_DVD);
    Command(ID_OPEN_TARGET_FOLDER);
    EXPECT_TRUE(convert.target.calls.empty());
}

TEST_F(AppTest, CommandLineFileReplacesTheListThenTheFormatIsSelected)
{
    // Unclaimed ids are refused without a record, so the format has to be claimed before it can be
    // seen.
    convert.target.claims.push_back(ID_FORMAT_DVD);
    const char* args[] = {"movie.mpg", "/DVD"};
    AfxParseCommandLine(app->m_CmdInfo, 2, args);
    app->ExecuteCommandLine();
    EXPECT_EQ(convert.added, std::vector<std::string>{"movie.mpg"});
    EXPECT_TRUE(convert.lastReplace);
    ASSERT_EQ(convert.target.calls.size(), 1u);
    EXPECT_EQ(convert.target.calls[0].id, static_cast<UINT>(ID_FORMAT_DVD));
    EXPECT_EQ(convert.target.calls[0].code, CN_COMMAND);

    // A voided line and a one-character file do nothing.
    for (std::vector<const char*> line : {std::vector<const char*>{"/x", "movie.mpg"}, std::vector<const char*>{"a"}}) {
        convert.added.clear();
        convert.target.calls.clear();
        // The same object is parsed again, so its fields are put back by hand. Otherwise "a" would
        // inherit the void state of the "/x" line and be ignored for that reason, not for its
        // length.
        app->m_CmdInfo.m_bValid = 1;
        app->m_CmdInfo.m_strFile.Empty();
        app->m_CmdInfo.m_strFileName.Empty();
        app->m_CmdInfo.m_nCommand = 0;
        AfxParseCommandLine(app->m_CmdInfo, static_cast<int>(line.size()), line.data());
        app->ExecuteCommandLine();
        EXPECT_TRUE(convert.added.empty());
        EXPECT_TRUE(convert.target.calls.empty());
    }
}

TEST_F(AppTest, PlayerModeCommandsWorkOnThePlaylist)
{
    AddEntries({"C:\\a.mpg", "C:\\b.mpg", "C:\\c.mpg"});
    app->SetUIMode(UIMODE_PLAYER, false);
    // "Media File..." is "Add Media Files...": the dialog's files join.
    app->browseResult = true;
    // One path is new and one is already listed, so three entries become four and not five.
    app->browsePaths = {"C:\\d.mpg", "C:\\a.mpg"};
    Command(ID_FILE_MEDIA);
    EXPECT_EQ(app->m_Playlist.GetCount(), 4);
    // "Delete" removes the selected entries.
    app->m_Playlist.Select(1, true, 0);
    Command(ID_EDIT_DELETE);
    // One entry, at position 1, was selected, so four become three.
    EXPECT_EQ(app->m_Playlist.GetCount(), 3);
    EXPECT_TRUE(convert.target.calls.empty());
    EXPECT_EQ(app->GetUIMode(), UIMODE_PLAYER);
}

TEST_F(AppTest, CancelledAddKeepsTheCutterElsePlayer)
{
    app->browseResult = false;
    app->SetUIMode(UIMODE_CUTTER, false);
    Command(ID_PLAYLIST_ADD);
    EXPECT_EQ(app->GetUIMode(), UIMODE_CUTTER);
    // From the converter the same cancelled dialog still ends in the player, although no file was
    // added.
    app->SetUIMode(UIMODE_CONVERTER, false);
    Command(ID_PLAYLIST_ADD);
    EXPECT_EQ(app->GetUIMode(), UIMODE_PLAYER);
}

TEST_F(AppTest, UpdateRequestsEnableCheckAndDisableByMode)
{
    // The playlist is empty here, which leaves ID_PLAYLIST_NEXT disabled even in the player. The
    // DVD item is enabled in mode 0 only. Id 777, which neither double claims, is expected to be
    // enabled. Mode and tab items carry a mark, 1 for the current mode and 0 for the others; the
    // rest leave it at -1.
    struct Case {
        int mode;
        UINT id;
        bool enabled;
        int checked;  // -1: not touched
    } cases[] = {
        {0, ID_MODE_CONVERTER, true, 1}, {0, ID_MODE_PLAYER, true, 0}, {1, ID_MODE_PLAYER, true, 1},
        {1, ID_MODE_CUTTER, true, 0},    {2, ID_MODE_CUTTER, true, 1}, {0, ID_FILE_DVD, true, -1},
        {1, ID_FILE_DVD, false, -1},     {0, 777, true, -1},           {1, ID_PLAYLIST_NEXT, false, -1},
        {0, ID_TAB_PLAYER, true, 0},     {1, ID_TAB_PLAYER, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " in mode " + std::to_string(c.mode));
        app->SetUIMode(c.mode, false);
        TestCmdUI ui(c.id);
        EXPECT_TRUE(app->OnCmdMsg(c.id, CN_UPDATE_COMMAND_UI, &ui, nullptr));
        // Checked before the state, because an unanswered request would look the same as a
        // disabled item.
        EXPECT_GT(ui.enableCalls, 0);
        EXPECT_EQ(ui.enabled, c.enabled);
        EXPECT_EQ(ui.checked, c.checked);
    }
}

TEST_F(AppTest, MenuFormatsReachTheConvertModuleOnlyInTheConverter)
{
    const UINT formats[] = {ID_FORMAT_VCD, ID_FORMAT_SVCD, ID_FORMAT_DVD, ID_FORMAT_AVI,
                            ID_FORMAT_WMV, ID_FORMAT_REAL, ID_FORMAT_3GP, ID_FORMAT_MP4};
    for (UINT id : formats) {
        convert.target.claims.push_back(id);
        for (int mode : {UIMODE_CONVERTER, UIMODE_PLAYER, UIMODE_CUTTER}) {
            SCOPED_TRACE(std::to_string(id) + " in mode " + std::to_string(mode));
            convert.target.calls.clear();
            app->SetUIMode(mode, false);
            // The command counts as handled in every mode, also where the application passes
            // nothing on.
            EXPECT_TRUE(Command(id));
            TestCmdUI ui(id);
            EXPECT_TRUE(app->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr));
            EXPECT_EQ(ui.enabled, mode == UIMODE_CONVERTER);
            if (mode == UIMODE_CONVERTER) {
                // One record for the command and one for the update request, in the order they
                // were made. In the player and the cutter both are stopped before the converter's
                // target.
                ASSERT_EQ(convert.target.calls.size(), 2u);
                EXPECT_EQ(convert.target.calls[0].code, CN_COMMAND);
                EXPECT_EQ(convert.target.calls[1].code, CN_UPDATE_COMMAND_UI);
            } else {
                EXPECT_TRUE(convert.target.calls.empty());
            }
        }
    }
}

TEST_F(AppTest, HandlerQueriesRunNothing)
{
    // Passing this record turns each call into a question whether the id has a handler. The answer
    // is the return value, and the handler itself must not run.
    AFX_CMDHANDLERINFO info = {};
    for (UINT id : {ID_FILE_MEDIA, ID_HOMEPAGE, ID_HELP_FILE, ID_PLAYLIST_CLEAR, ID_MODE_PLAYER}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(app->OnCmdMsg(id, CN_COMMAND, nullptr, &info));
    }
    AddEntries({"C:\\a.mpg"});
    EXPECT_TRUE(convert.target.calls.empty());
    EXPECT_TRUE(app->opened.empty());
    EXPECT_EQ(app->m_Playlist.GetCount(), 1);
    // ID_MODE_PLAYER was among the questions; had its handler run, the mode would have changed.
    EXPECT_EQ(app->GetUIMode(), UIMODE_CONVERTER);
    // For an id without a handler the answer is no.
    EXPECT_FALSE(app->OnCmdMsg(4711, CN_COMMAND, nullptr, &info));
}

TEST_F(AppTest, HelpAndLinksOpenTheirFiles)
{
    Command(ID_HELP_FILE);
    // The language is changed twice on the same application, so the name of the help file has to
    // be worked out at each command. The first command, given before any language is written,
    // expects the English file.
    key.SetText(HKEY_CURRENT_USER, "Lang", "de");
    Command(ID_HELP_FILE);
    key.SetText(HKEY_CURRENT_USER, "Lang", "en");
    Command(ID_HELP_FILE);
    Command(ID_UPDATE);
    ASSERT_EQ(app->opened.size(), 4u);
    // Only the end of the path is compared, because the folder in front depends on where the
    // program runs.
    EXPECT_NE(app->opened[0].find("\\Morvantix Help.chm"), std::string::npos);
    EXPECT_NE(app->opened[1].find("\\Morvantix Hilfe.chm"), std::string::npos);
    EXPECT_NE(app->opened[2].find("\\Morvantix Help.chm"), std::string::npos);
    EXPECT_NE(app->opened[3].find("goto.php?t=MorvantixPro&v=201&a=update"), std::string::npos);
}

TEST_F(AppTest, PlaylistFilesAreSavedAndLoadedInPlayerMode)
{
    const std::string path = mvxtest::fixturePath("shell", "playlist.pro.qzpl");
    CreateDirectoryA(mvxtest::fixturePath("shell", "").c_str(), nullptr);
    // A file left by an earlier run would satisfy the checks below even if this save wrote
    // nothing.
    DeleteFileA(path.c_str());
    AddEntries({"C:\\a.mpg", "C:\\b.mpg"});
    app->SetUIMode(UIMODE_PLAYER, false);
    {
        // The command does not return until its file dialog is closed, so the answer has to be in
        // place beforehand. The block ends the script before the next dialog gets its own.
        ModalScript script(FileDialogAnswer(path));
        Command(ID_FILE_SAVE_SETTINGS);
    }
    const std::string text = mvxtest::readWholeText(path);
    EXPECT_NE(text.find("QZPL_PRO_201"), std::string::npos) << text;
    EXPECT_NE(text.find("a.mpg"), std::string::npos);

    // With the list emptied, the two entries counted below can only come from the file.
    app->m_Playlist.RemoveAll();
    {
        ModalScript script(FileDialogAnswer(path));
        Command(ID_FILE_LOAD_SETTINGS);
    }
    EXPECT_EQ(app->m_Playlist.GetCount(), 2);
    EXPECT_TRUE(convert.target.calls.empty());
    EXPECT_TRUE(app->messages.empty());
}

TEST_F(AppTest, PlayNextStopsAtTheLastEntry)
{
    AddEntries({"C:\\a.mpg", "C:\\b.mpg"});
    app->m_CurrentFile = "C:\\a.mpg";
    // Goes from a.mpg to b.mpg. TestApp makes each played file the current one, so the second
    // "next" starts at the last entry and plays nothing, and "previous" then returns to a.mpg.
    Command(ID_PLAYLIST_NEXT);
    ASSERT_EQ(app->played.size(), 1u);
    EXPECT_EQ(app->played[0], "C:\\b.mpg");
    Command(ID_PLAYLIST_NEXT);
    EXPECT_EQ(app->played.size(), 1u);
    Command(ID_PLAYLIST_PREV);
    ASSERT_EQ(app->played.size(), 2u);
    EXPECT_EQ(app->played[1], "C:\\a.mpg");
}

// ---- drops and player events ------------------------------------------------

TEST_F(AppTest, DropsFillThePlaylistOrTheConvertList)
{
    AddEntries({"C:\\a.mpg", "C:\\b.mpg", "C:\\c.mpg"});
    // The path is already listed, so the count stays at three and c.mpg keeps position 2, counted
    // from zero.
    AddEntries({"C:\\b.mpg"});
    EXPECT_EQ(app->m_Playlist.GetCount(), 3);
    EXPECT_EQ(app->m_Playlist.FindPosition("C:\\c.mpg"), 2);

    // An entry that is there before the drop shows whether the dropped files are added behind it
    // or replace it.
    convert.added = {"C:\\first.avi"};
    Drop(Control(IDC_CONVERT_LIST), {"C:\\x.mpg", "C:\\y.mpg"});
    EXPECT_EQ(convert.added, (std::vector<std::string>{"C:\\first.avi", "C:\\x.mpg", "C:\\y.mpg"}));
    EXPECT_FALSE(convert.lastReplace);

    // The id belongs to neither list, so the files are ignored, z.mpg included, although it is new
    // to both.
    Drop(Control(1234), {"C:\\x.mpg", "C:\\z.mpg"});
    EXPECT_EQ(convert.added.size(), 3u);
    EXPECT_EQ(app->m_Playlist.GetCount(), 3);
}

TEST_F(AppTest, PlaybackEndPlaysTheNextEntryAndTheMenuEventPopsTheMenu)
{
    AddEntries({"C:\\a.mpg", "C:\\b.mpg"});

    // The current file is not in the playlist, so the first end of playback starts at the first
    // entry. The second goes on to b.mpg and the third finds no further entry: three events, two
    // files played.
    app->m_CurrentFile = "C:\\outside.mpg";
    app->OnPlayerEvent(1);
    app->OnPlayerEvent(1);
    app->OnPlayerEvent(1);
    EXPECT_EQ(app->played, (std::vector<std::string>{"C:\\a.mpg", "C:\\b.mpg"}));
    // Events 0 and 2 must not open the menu; only 3 does.
    app->OnPlayerEvent(0);
    app->OnPlayerEvent(2);
    EXPECT_EQ(app->playerMenus, 0);
    app->OnPlayerEvent(3);
    EXPECT_EQ(app->playerMenus, 1);
}

// ---- main window --------------------------------------------------------------

class MainWindowTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The options are global and are set before the window is created, because it takes its
        // starting mode from them.
        g_Options.m_nUIMode = startMode;
        g_Options.m_nAlwaysOnTop = 0;
        dialog = CreateMainDlg();
        app->m_pMainWnd = dialog;
        ASSERT_TRUE(dialog->Create(IDD_MAIN, nullptr));
    }
    void TearDown() override
    {
        // MFC ends the message loop when a thread's main window is destroyed. Clearing the pointer
        // first keeps a quit message away from the tests that follow.
        app->m_pMainWnd = nullptr;
        // A test may have destroyed the main window itself, and then nothing is left to do here.
        // Otherwise the window goes first and the object after it.
        if (GetMainDlg()) {
            dialog->DestroyWindow();
            GetMainDlg()->Destroy();
        }
        AppTest::TearDown();
    }
    // Each test of this fixture starts with this stored mode and so, by the fallback checked in
    // the first one, in the converter.
    int startMode = UIMODE_DV;
    kstMainDlg* dialog = nullptr;
};

TEST_F(MainWindowTest, StoredDvModeStartsTheConverter)
{
    EXPECT_EQ(app->GetUIMode(), UIMODE_CONVERTER);
    EXPECT_EQ(dialog->GetMode(), UIMODE_CONVERTER);
    char title[128] = "";
    dialog->GetWindowText(title, sizeof(title));
    EXPECT_STREQ(title, "Tervalis Morvantix Pro");
    RECT client;
    dialog->GetClientRect(&client);
    // The client area is measured, so the width of the frame and the height of the caption do not
    // matter.
    EXPECT_EQ(client.right, 778);
    EXPECT_EQ(client.bottom, 568);
}

TEST_F(MainWindowTest, EscapeAsksTheConvertModuleAndEnterDoesNothing)
{
    dialog->ShowWindow(SW_SHOW);
    convert.allowCancel = false;
    // A dialog turns Escape into IDCANCEL and Enter into IDOK. While the convert module refuses,
    // the window stays visible; once it agrees, the same command hides it. IDOK, which would close
    // an ordinary dialog, does nothing.
    dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(convert.cancelAsked, 1);
    EXPECT_TRUE(dialog->IsWindowVisible());
    dialog->SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(dialog->IsWindowVisible());
    convert.allowCancel = true;
    dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(convert.cancelAsked, 2);
    EXPECT_FALSE(dialog->IsWindowVisible());
}

TEST_F(MainWindowTest, ModesSetTitlesAndAlwaysOnTopFollowsItsCheck)
{
    const struct {
        UINT command;
        const char* title;
        int mode;
    } modes[] = {{ID_TAB_PLAYER, "Tervalis Morvantix - Player", 1},
                 {ID_TAB_CUTTER, "Tervalis Morvantix - Cutter", 2},
                 {ID_MODE_CONVERTER, "Tervalis Morvantix Pro", 0}};
    for (const auto& m : modes) {
        dialog->SendMessage(WM_COMMAND, m.command, 0);
        char title[128] = "";
        dialog->GetWindowText(title, sizeof(title));
        EXPECT_STREQ(title, m.title);
        EXPECT_EQ(app->GetUIMode(), m.mode);
        EXPECT_EQ(dialog->GetMode(), m.mode);
    }
    // The option was set to 0 in SetUp, so the first round turns it on and the second off again.
    // The window's real style and the menu mark are both checked, since they could drift apart.
    for (int round = 0; round < 2; ++round) {
        dialog->SendMessage(WM_COMMAND, ID_ALWAYS_ON_TOP, 0);
        const bool on = round == 0;
        EXPECT_EQ((dialog->GetExStyle() & WS_EX_TOPMOST) != 0, on);
        TestCmdUI ui(ID_ALWAYS_ON_TOP);
        dialog->OnCmdMsg(ID_ALWAYS_ON_TOP, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        EXPECT_EQ(ui.checked, on ? 1 : 0);
    }
}

TEST_F(MainWindowTest, OpeningPopupUpdatesItsItems)
{
    HMENU bar = GetMenu(dialog->GetSafeHwnd());
    ASSERT_NE(bar, nullptr);
    HMENU file = GetSubMenu(bar, 0), view = GetSubMenu(bar, 1);
    // "DVD..." is for the converter only.
    app->SetUIMode(UIMODE_PLAYER, false);
    // Windows sends this message just before a popup opens, and the items get their state then. A
    // change of mode is therefore followed by the message before the menu is read.
    dialog->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    EXPECT_TRUE(GetMenuState(file, ID_FILE_DVD, MF_BYCOMMAND) & MF_GRAYED);
    app->SetUIMode(UIMODE_CONVERTER, false);
    dialog->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    EXPECT_FALSE(GetMenuState(file, ID_FILE_DVD, MF_BYCOMMAND) & MF_GRAYED);
    // The mode and "Always On Top" marks follow.
    dialog->SendMessage(WM_COMMAND, ID_ALWAYS_ON_TOP, 0);
    // The last argument is the popup's position in the bar: 1 for this menu, 0 for the one before
    // it.
    dialog->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view), 1);
    EXPECT_TRUE(GetMenuState(view, ID_ALWAYS_ON_TOP, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(view, ID_MODE_CONVERTER, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(view, ID_MODE_PLAYER, MF_BYCOMMAND) & MF_CHECKED);
    // Without a file in the player, "Full Screen" is off.
    EXPECT_TRUE(GetMenuState(view, ID_FULL_SCREEN, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(MainWindowTest, UnknownModeFallsBackToTheConverterAndIsSent)
{
    // Starting from the player makes the fallback visible: a call that did nothing would leave
    // both the application and the window there.
    dialog->SendMessage(WM_COMMAND, ID_MODE_PLAYER, 0);
    ASSERT_EQ(dialog->GetMode(), UIMODE_PLAYER);
    app->SetUIMode(3, false);
    EXPECT_EQ(app->GetUIMode(), UIMODE_CONVERTER);
    EXPECT_EQ(dialog->GetMode(), UIMODE_CONVERTER);
}

TEST_F(MainWindowTest, DialogHookGivesIconCaptionFromTheStringTable)
{
    // The hook hands out this global icon, so it is loaded before the hook is set and before any
    // dialog is created.
    g_hAppIcon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_APPLICATION_ICON));
    ASSERT_NE(g_hAppIcon, nullptr);
    // The hook covers this thread only and sees messages sent to its windows before they do, which
    // lets it dress a dialog during creation. Its procedure lies in this process, so no module is
    // named.
    g_hDialogHook = SetWindowsHookExA(WH_CALLWNDPROC, DialogInitHook, nullptr, GetCurrentThreadId());
    struct Case {
        UINT templateId;
        const char* caption;
    } cases[] = {{340, "Log"}, {IDD_PROFILE_DROPDOWN, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateId);
        CDialog other(c.templateId, nullptr);
        ASSERT_TRUE(other.Create(c.templateId, nullptr));
        char caption[64] = "";
        other.GetWindowText(caption, sizeof(caption));
        EXPECT_STREQ(caption, c.caption);
        EXPECT_EQ(reinterpret_cast<HICON>(other.SendMessage(WM_GETICON, ICON_BIG, 0)), g_hAppIcon);
        other.DestroyWindow();
    }
    UnhookWindowsHookEx(g_hDialogHook);
    // The handle is a global too, and is cleared so that no later code takes the removed hook for
    // a live one.
    g_hDialogHook = nullptr;
}

TEST_F(MainWindowTest, DestroyLeavesNoMainWindow)
{
    ASSERT_EQ(GetMainDlg(), static_cast<iMainDlg*>(dialog));
    EXPECT_NE(dialog->GetTrayIcon(), nullptr);
    // The steps of TearDown, carried out by the test in the same order. GetMainDlg is null
    // afterwards, so TearDown skips them.
    app->m_pMainWnd = nullptr;
    dialog->DestroyWindow();
    GetMainDlg()->Destroy();
    EXPECT_EQ(GetMainDlg(), nullptr);
}

// ---- menus and language files -------------------------------------------------

// The item texts of a menu in the language files' walk order.
void WalkMenu(HMENU menu, int level, std::vector<std::string>& texts)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        MENUITEMINFOA item = {};
        char text[256] = "";
        item.cbSize = sizeof(item);
        item.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_SUBMENU;
        item.dwTypeData = text;
        // Sets the room for the text and has to be given anew for each item, because the call
        // writes the text's length into it.
        item.cch = sizeof(text);
        GetMenuItemInfoA(menu, i, TRUE, &item);
        // Separators are left out on levels 1 and 2. On the bar itself and on level 3 they stay in
        // the list with an empty text, and a language file has to count them the same way.
        if ((item.fType & MFT_SEPARATOR) && level > 0 && level < 3)
            continue;
        texts.push_back(text);
        // A popup's own text comes before those of its items. Level 3 is the deepest one listed;
        // submenus below it are not entered.
        if (item.hSubMenu && level < 3)
            WalkMenu(item.hSubMenu, level + 1, texts);
    }
}

// Level 0 is the menu bar, so the list runs through the first popup and all its items before it
// comes to the second.
std::vector<std::string> MenuTexts(HMENU menu)
{
    std::vector<std::string> texts;
    WalkMenu(menu, 0, texts);
    return texts;
}

// With MVX_SOURCE_DIR at "/src/app", "german.txt" becomes "Z:\src\app\resources\lang\german.txt".
// Without the variable the path starts at the root of drive Z.
std::string LanguageFile(const char* name)
{
    std::string path = std::getenv("MVX_SOURCE_DIR") ? std::getenv("MVX_SOURCE_DIR") : "";
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return "Z:" + path + "\\resources\\lang\\" + name;
}

// Changes the thread's locale for the one load and puts the previous one back. The caller destroys
// the menu unless a window takes it over.
HMENU MenuIn(LANGID language)
{
    LCID previous = GetThreadLocale();
    SetThreadLocale(MAKELCID(language, SORT_DEFAULT));
    HMENU menu = LoadMenuInThreadLanguage(IDR_MAINFRAME);
    SetThreadLocale(previous);
    return menu;
}

TEST(Menus, GermanMenusUnderAGermanThreadLocale)
{
    HMENU german = MenuIn(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN));
    HMENU english = MenuIn(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_TRUE(german && english);
    EXPECT_EQ(MenuTexts(german)[0], "&Datei");
    EXPECT_EQ(MenuTexts(english)[0], "&File");
    // Both menus must have the same number of items, because the texts are matched by their place
    // in the walk and not by command id.
    EXPECT_EQ(MenuTexts(german).size(), MenuTexts(english).size());
    DestroyMenu(german);
    DestroyMenu(english);
}

// Uses the application fixture because the translation finds the menu to change through the
// application's main window.
class LanguageFileTest : public AppTest {};

TEST_F(LanguageFileTest, EachFileGivesEveryItemItsLanguagesText)
{
    // Each file is applied to the menu of the other language, so an item it leaves untranslated
    // shows up as a difference.
    struct Case {
        const char* file;
        LANGID from;
        LANGID to;
    } cases[] = {
        {"german.txt", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)},
        {"english.txt", MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CWnd frame;
        ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                   nullptr));
        HMENU menu = MenuIn(c.from);
        ::SetMenu(frame.GetSafeHwnd(), menu);
        app->m_pMainWnd = &frame;

        CInternational international;
        international.m_strLanguageFile = LanguageFile(c.file).c_str();
        ASSERT_TRUE(international.LoadTranslation());
        // The program's own menu in the target language is the measure: the translated menu has to
        // match it text by text.
        HMENU expected = MenuIn(c.to);
        const std::vector<std::string> wanted = MenuTexts(expected);
        // One line per item: none missing, none left over.
        EXPECT_EQ(international.m_aMenuItems.GetSize(), static_cast<int>(wanted.size()));
        ASSERT_TRUE(international.ReplaceTitelsInMenu("IDR_MAINFRAME", ""));
        EXPECT_EQ(MenuTexts(::GetMenu(frame.GetSafeHwnd())), wanted);

        // The frame lives only for this round, so the application must let go of it before it is
        // destroyed.
        app->m_pMainWnd = nullptr;
        DestroyMenu(expected);
        // The menu set on the frame is destroyed with it; only the menu used for comparison is
        // destroyed by hand.
        frame.DestroyWindow();
    }
}

}  // namespace
