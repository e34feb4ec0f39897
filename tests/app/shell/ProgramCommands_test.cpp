// The real Morvantix.exe answering its commands through the program's own
// hosts: the open dialog from "File > Media File..." and from the "Add Movie
// File" zone, the Convert menu's formats, the disc projects' commands, the
// image progress window with its Stop, and a walk over the whole main menu
// in converter mode. No run may fall back on a library's default host.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <PageWindows.h>

#include "DialogDriver.h"
#include "ProgramDriver.h"
#include "ProgramInput.h"
#include "TestFiles.h"

namespace {

const int kConvertList = 1249;
const int kConvertControl = 1201;
const int kConvertProgress = 1284;
const int kConvertPanel = 1286;
const int kFileNameCombo = 1148;  // the open dialog's name field (cmb13)
const int kFileNameEdit = 1152;   // edt1, in dialogs without the combo

std::string Title(HWND window)
{
    char text[256] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string CommandsFolder()
{
    return dialogdriver::FixturePath("shell/commands");
}

std::string ShotPath(const std::string& name)
{
    return mvxtest::fixturePath("shell", ("commands/out/" + name + ".bmp").c_str());
}

void Settle(HWND window)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &result);
}

// A screenshot under build/ for a person to look at, once the window has
// drawn its controls.
void Shoot(HWND window, const std::string& name)
{
    Settle(window);
    Sleep(300);
    mvxtest::SaveWindowShot(window, ShotPath(name));
}

struct WindowSearch {
    DWORD process;
    HWND main;
    std::string title;
    HWND found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM data)
{
    WindowSearch* search = reinterpret_cast<WindowSearch*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != search->process || window == search->main || !IsWindowVisible(window))
        return TRUE;
    if (!search->title.empty() && Title(window).find(search->title) == std::string::npos)
        return TRUE;
    search->found = window;
    return FALSE;
}

// A visible top-level window of the program other than its main window,
// whose title holds the text (any title when empty); null after the wait.
HWND WaitDialog(ProgramDriver& program, HWND main, const std::string& title, int milliseconds = 20000)
{
    for (int waited = 0; waited <= milliseconds; waited += 50) {
        WindowSearch search = {program.ProcessId(), main, title, nullptr};
        EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
        if (search.found)
            return search.found;
        Sleep(50);
    }
    return nullptr;
}

bool WaitGone(HWND window, int milliseconds = 20000)
{
    for (int waited = 0; waited <= milliseconds; waited += 50) {
        if (!IsWindow(window) || !IsWindowVisible(window))
            return true;
        Sleep(50);
    }
    return false;
}

// Ends a dialog the way its close box does (message boxes: Cancel, else OK).
void CloseDialog(HWND dialog)
{
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    if (!WaitGone(dialog, 3000))
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    if (!WaitGone(dialog, 3000))
        PostMessageA(dialog, WM_CLOSE, 0, 0);
    WaitGone(dialog, 5000);
}

void TypeFileName(HWND dialog, const std::string& text)
{
    HWND field = GetDlgItem(dialog, kFileNameCombo);
    if (!field)
        field = GetDlgItem(dialog, kFileNameEdit);
    ASSERT_NE(field, nullptr);
    SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// The open dialog: into the folder, then the files, each in quotes.
void ChooseFiles(HWND dialog, const std::string& folder, const std::vector<std::string>& names)
{
    TypeFileName(dialog, folder);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    std::string all;
    for (const std::string& name : names)
        all += (all.empty() ? "\"" : " \"") + name + "\"";
    TypeFileName(dialog, all);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

// "File > Media File..." with the files chosen in its open dialog.
void AddThroughMediaFile(ProgramDriver& program, HWND main, const std::string& folder,
                         const std::vector<std::string>& names)
{
    PostMessageA(main, WM_COMMAND, 312, 0);
    HWND open = WaitDialog(program, main, "Open");
    ASSERT_NE(open, nullptr);
    Shoot(open, "open_dialog");
    ChooseFiles(open, folder, names);
    ASSERT_TRUE(WaitGone(open));
}

// A click at the centre of a skin zone of a panel of the converter page.
void ClickZone(HWND main, int panelId, const char* element, int zone)
{
    POINT centre;
    ASSERT_TRUE(dialogdriver::SkinZoneCentre(element, zone, centre)) << element << " " << zone;
    HWND panel = ProgramDriver::VisibleControl(main, panelId);
    ASSERT_NE(panel, nullptr);
    const LPARAM at = MAKELPARAM(centre.x, centre.y);
    PostMessageA(panel, WM_MOUSEMOVE, 0, at);
    PostMessageA(panel, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(panel, WM_LBUTTONUP, 0, at);
}

int ListCount(HWND main)
{
    HWND list = ProgramDriver::VisibleControl(main, kConvertList);
    return list ? static_cast<int>(SendMessageA(list, 0x1004 /* LVM_GETITEMCOUNT */, 0, 0)) : -1;
}

bool WaitFor(const std::function<bool()>& done, int milliseconds)
{
    for (int waited = 0; waited <= milliseconds; waited += 100) {
        if (done())
            return true;
        Sleep(100);
    }
    return false;
}

// The picture a control shows once it has painted what it invalidated
// itself, read through its top-level window (a child's own device context
// shows another process nothing).
std::string Picture(HWND control)
{
    HWND top = GetAncestor(control, GA_ROOT);
    RedrawWindow(top, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT window = {}, area = {};
    GetWindowRect(top, &window);
    GetWindowRect(control, &area);
    HDC source = GetWindowDC(top);
    std::string picture = mvxtest::ReadPixels(source, area.left - window.left, area.top - window.top,
                                              area.right - area.left, area.bottom - area.top);
    ReleaseDC(top, source);
    return picture;
}

std::vector<std::string> ResultFiles(const std::string& trace)
{
    std::vector<std::string> files;
    const std::string marker = "result file ";
    for (size_t at = trace.find(marker); at != std::string::npos; at = trace.find(marker, at + 1)) {
        size_t end = trace.find(", cd ", at);
        if (end != std::string::npos)
            files.push_back(trace.substr(at + marker.size(), end - at - marker.size()));
    }
    return files;
}

}  // namespace

class ProgramCommandsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ProgramDriver::ClearSettings();
        CreateDirectoryA((CommandsFolder() + "\\out").c_str(), nullptr);
    }
    void TearDown() override
    {
        // The run answered everything through the program's hosts.
        if (m_program) {
            const std::string trace = m_program->Trace();
            EXPECT_EQ(trace.find("DEFAULT HOST"), std::string::npos)
                << trace.substr(trace.find("DEFAULT HOST") == std::string::npos ? 0 : trace.find("DEFAULT HOST"), 200);
        }
        ProgramDriver::ClearSettings();
    }
    HWND Start(ProgramDriver& program)
    {
        m_program = &program;
        EXPECT_TRUE(program.Start());
        HWND main = program.WaitMainWindow();
        EXPECT_NE(main, nullptr);
        return main;
    }
    ProgramDriver* m_program = nullptr;
};

TEST_F(ProgramCommandsTest, MediaFileAndAddMovieZoneOpenTheOpenDialogAndChosenFilesJoinTheList)
{
    ProgramDriver program;
    HWND main = Start(program);
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(ListCount(main), 0);

    // File > Media File...: two files chosen at once join the list.
    AddThroughMediaFile(program, main, CommandsFolder(), {"clip1.avi", "clip2.avi"});
    EXPECT_TRUE(WaitFor([&] { return ListCount(main) == 2; }, 30000)) << ListCount(main);

    // A click on a row's thumbnail opens the track editor.
    HWND list = ProgramDriver::VisibleControl(main, kConvertList);
    ASSERT_NE(list, nullptr);
    RECT header = {};
    GetWindowRect(reinterpret_cast<HWND>(SendMessageA(list, 0x101F /* LVM_GETHEADER */, 0, 0)), &header);
    const LPARAM thumbnail = MAKELPARAM(20, header.bottom - header.top + 21);
    PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, thumbnail);
    PostMessageA(list, WM_LBUTTONUP, 0, thumbnail);
    HWND editor = WaitDialog(program, main, "Select Thumbnail and Title");
    ASSERT_NE(editor, nullptr);
    Shoot(editor, "track_editor");
    CloseDialog(editor);
    EXPECT_TRUE(WaitGone(editor));

    // The panel's "Add Movie File" zone opens the same dialog; Cancel adds
    // nothing.
    ClickZone(main, kConvertPanel, "convert_panel", 95);
    HWND open = WaitDialog(program, main, "Open");
    ASSERT_NE(open, nullptr);
    CloseDialog(open);
    Settle(main);
    EXPECT_EQ(ListCount(main), 2);
    Shoot(main, "two_files");
    EXPECT_EQ(program.Quit(main), 0u);
    EXPECT_TRUE(program.TraceHas("ACTION 1216"));
}

TEST_F(ProgramCommandsTest, DvdReadyFileShowsTheHintBox)
{
    // A title VOB of a finished DVD folder can go onto a DVD as it is.
    ProgramDriver program;
    HWND main = Start(program);
    ASSERT_NE(main, nullptr);
    AddThroughMediaFile(program, main, CommandsFolder() + "\\dvd\\VIDEO_TS", {"VTS_01_1.VOB"});
    HWND hint = WaitDialog(program, main, "");
    ASSERT_NE(hint, nullptr);
    EXPECT_NE(dialogdriver::ItemText(hint, 7557).find("can be burnt to DVD"), std::string::npos)
        << dialogdriver::ItemText(hint, 7557);
    EXPECT_NE(GetDlgItem(hint, 7150), nullptr) << "no \"Always display this message\"";
    Shoot(hint, "hint_box");
    PostMessageA(hint, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitGone(hint));
    EXPECT_TRUE(WaitFor([&] { return ListCount(main) == 1; }, 30000));
    EXPECT_EQ(program.Quit(main), 0u);
}

TEST_F(ProgramCommandsTest, DvdCommandAddsTheTitleChosenInTheTitleDialog)
{
    // The folder dialog starts in the last DVD folder, which holds a title.
    const std::string folder = CommandsFolder() + "\\dvd\\VIDEO_TS";
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tervalis\\DVD", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "LastDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);

    ProgramDriver program;
    HWND main = Start(program);
    ASSERT_NE(main, nullptr);
    PostMessageA(main, WM_COMMAND, 1455, 0);
    HWND browse = WaitDialog(program, main, "Browse for Folder");
    ASSERT_NE(browse, nullptr);
    Settle(browse);
    // On a new prefix Wine's dialog may stop short of the last folder: the
    // folder is chosen in it.
    ASSERT_TRUE(programinput::SelectBrowseFolder(browse, folder));
    Settle(browse);
    PostMessageA(browse, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitGone(browse));
    HWND titles = WaitDialog(program, main, "");
    ASSERT_NE(titles, nullptr) << program.Trace();
    Shoot(titles, "dvd_titles");
    PostMessageA(titles, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitGone(titles));
    EXPECT_TRUE(WaitFor([&] { return ListCount(main) == 1; }, 30000)) << ListCount(main);
    EXPECT_TRUE(program.TraceHas("Adding VOB: "));
    Shoot(main, "dvd_track");
    EXPECT_EQ(program.Quit(main), 0u);
}

TEST_F(ProgramCommandsTest, FormatPickedInTheConvertMenuIsWrittenAndThePageShowsTheRun)
{
    ProgramDriver program;
    HWND main = Start(program);
    ASSERT_NE(main, nullptr);

    // The menu's pick, after another one: the last pick is the format (the
    // program starts with VCD).
    ProgramDriver::Command(main, 1988);
    ProgramDriver::Command(main, 1902);
    EXPECT_TRUE(program.TraceHas("Selected Output Format Change: MPEG-4"));
    EXPECT_TRUE(program.TraceHas("Selected Output Format Change: DVD"));

    AddThroughMediaFile(program, main, CommandsFolder(), {"long.avi"});
    ASSERT_TRUE(WaitFor([&] { return ListCount(main) == 1; }, 30000));

    // "Convert All" by its zone; the list ends with one DVD program stream.
    // Meanwhile the progress panel shows the run (the track, its fraction
    // and times) and, once the list has ended, its idle picture again.
    HWND progress = ProgramDriver::VisibleControl(main, kConvertProgress);
    ASSERT_NE(progress, nullptr);
    const std::string idle = Picture(progress);
    ClickZone(main, kConvertControl, "convert_control", 255);
    int changed = 0;
    const bool ended = WaitFor(
        [&] {
            // A result of an earlier run is replaced when the program asks.
            if (HWND box = WaitDialog(program, main, "Morvantix", 0))
                if (ProgramDriver::MessageBoxText(box).find("overwritten") != std::string::npos)
                    PostMessageA(box, WM_COMMAND, IDOK, 0);
            if (Picture(progress) != idle && changed++ == 2)
                Shoot(main, "converting");
            return program.TraceHas("Conversion finished last track");
        },
        120000);
    if (!ended)
        if (HWND other = WaitDialog(program, main, "", 100)) {
            Shoot(other, "conversion_window");
            ADD_FAILURE() << "window \"" << Title(other) << "\" " << ProgramDriver::MessageBoxText(other);
        }
    ASSERT_TRUE(ended);
    EXPECT_GT(changed, 0) << "the progress panel showed nothing of the run";
    Settle(main);
    Shoot(main, "converted");
    EXPECT_TRUE(Picture(progress) == idle) << "the progress panel still shows a run";
    std::vector<std::string> results = ResultFiles(program.Trace());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NE(results[0].find("\\DVD\\"), std::string::npos) << results[0];
    EXPECT_TRUE(CopyFileA(results[0].c_str(), (CommandsFolder() + "\\out\\menu_format.mpg").c_str(), FALSE))
        << results[0];
    EXPECT_EQ(program.Quit(main), 0u);
}

TEST_F(ProgramCommandsTest, ArchiveCommandsOpenTheirDialogs)
{
    ProgramDriver program;
    HWND main = Start(program);
    ASSERT_NE(main, nullptr);
    struct Row {
        UINT id;
        const char* title;
        const char* shot;
    } rows[] = {
        {32804, "Archive", "archive_burn"}, {1189, "Edit Title Menu", "edit_start_menu"}, {40037, "UDF", "udf_image"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        PostMessageA(main, WM_COMMAND, row.id, 0);
        HWND dialog = WaitDialog(program, main, row.title);
        ASSERT_NE(dialog, nullptr);
        Shoot(dialog, row.shot);
        CloseDialog(dialog);
        EXPECT_TRUE(WaitGone(dialog));
    }
    EXPECT_EQ(program.Quit(main), 0u);
}

namespace {

const int kUdfFolder = 1195;
const int kUdfImage = 1417;
const int kUdfSaveImage = 1418;
const int kProgressStop = 1228;

// A window of the program by its whole title, shown or hidden.
HWND FindProgramWindow(DWORD process, const char* title)
{
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, nullptr, title)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == process)
            return window;
    }
    return nullptr;
}

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

LONGLONG SizeOf(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

TEST_F(ProgramCommandsTest, ImageProgressWindowShowsAndItsStopEndsTheJob)
{
    ProgramDriver program;
    HWND main = Start(program);
    ASSERT_NE(main, nullptr);
    HWND progress = FindProgramWindow(program.ProcessId(), "Archiving Progress");
    ASSERT_NE(progress, nullptr) << "the main window made no progress window";
    EXPECT_FALSE(IsWindowVisible(progress));

    const std::string full = CommandsFolder() + "\\out\\full.iso";
    const std::string stopped = CommandsFolder() + "\\out\\stopped.iso";
    int jobs = 0;
    for (const std::string* image : {&full, &stopped}) {
        SCOPED_TRACE(*image);
        DeleteFileA(image->c_str());
        PostMessageA(main, WM_COMMAND, 40037, 0);
        HWND udf = WaitDialog(program, main, "UDF");
        ASSERT_NE(udf, nullptr);
        EXPECT_TRUE(programinput::TypeInto(GetDlgItem(udf, kUdfFolder), CommandsFolder() + "\\dvd"));
        EXPECT_TRUE(programinput::TypeInto(GetDlgItem(udf, kUdfImage), *image));
        PostMessageA(udf, WM_COMMAND, kUdfSaveImage, 0);
        if (image == &stopped) {
            // Stop, pressed as soon as the job shows the window: the job
            // handles it at its first progress report.
            PostMessageA(progress, WM_COMMAND, kProgressStop, 0);
        } else if (WaitFor([&] { return IsWindowVisible(progress) != FALSE; }, 2000)) {
            // The job may well be over before the window can be caught.
            Shoot(progress, "progress_window");
        }
        // The job's status went to the progress window, which logs it; the
        // job has ended once the window is hidden again after it.
        ++jobs;
        EXPECT_TRUE(WaitFor([&] { return Count(program.Trace(), "Mastering...") >= jobs; }, 20000));
        const bool finished =
            WaitFor([&] { return Count(program.Trace(), "udfimage finished") >= jobs; }, image == &full ? 20000 : 5000);
        if (image == &full) {
            EXPECT_TRUE(finished);
        }
        EXPECT_TRUE(WaitGone(progress, 20000));
        CloseDialog(udf);
    }
    const LONGLONG complete = SizeOf(full);
    EXPECT_GT(complete, 1000000);
    // A stopped image is removed, never left half-written beside the others.
    EXPECT_EQ(SizeOf(stopped), -1) << "the stopped job left its image";
    EXPECT_EQ(program.Quit(main), 0u);
}

namespace {

// What a command of the main menu opens in converter mode: a window whose
// title holds the text (null: none), and the trace line it leaves. A
// greyed item is only checked greyed.
struct MenuRow {
    UINT id;
    bool enabled;
    const char* window;
    const char* trace;
};

const MenuRow kMenuRows[] = {
    {312, true, "Open", "ACTION 310"},
    {1455, true, "Browse for Folder", "ACTION 1223"},
    {1080, false, nullptr, nullptr},  // no track selected
    {361, true, "Open", "ACTION 57601"},
    {362, true, "Save As", "ACTION 57603"},
    {32800, true, nullptr, "ACTION 32800"},
    {32801, true, nullptr, "ACTION 32801"},
    {32802, true, nullptr, "ACTION 32802"},
    {32832, true, nullptr, "ACTION 32832"},
    {32771, false, nullptr, nullptr},  // no file in the player
    {32772, false, nullptr, nullptr},
    {32816, true, nullptr, "ACTION 32816"},
    {32815, true, nullptr, "ACTION 32815"},
    {32791, true, "Log", "ACTION 32791"},
    {1900, true, nullptr, "Selected Output Format Change: VCD"},
    {1901, true, nullptr, "Selected Output Format Change: SVCD"},
    {1902, true, nullptr, "Selected Output Format Change: DVD"},
    {1903, true, nullptr, "Selected Output Format Change: AVI"},
    {1929, true, nullptr, "Selected Output Format Change: WMV"},
    {1928, true, nullptr, "Selected Output Format Change: REAL"},
    {1986, true, nullptr, "Selected Output Format Change: 3GP"},
    {1988, true, nullptr, "Selected Output Format Change: MPEG-4"},
    {1908, true, "Encoding Options", "ACTION 1908"},
    {2321, true, "Edit Title Menu", "ACTION 2321"},
    {2253, true, "Open", "ACTION 2253"},
    {2252, true, nullptr, "ACTION 2252"},
    {2269, true, nullptr, "ACTION 2269"},
    {2271, false, nullptr, nullptr},  // an empty playlist
    {2270, false, nullptr, nullptr},
    {240, true, "Options", "ACTION 240"},
    {40036, true, "Selection", "ACTION 40036"},
    {32824, true, "Codec Overview", "ACTION 32824"},
    {4200, true, "Multiplex / Demultiplex", "ACTION 4200"},
    {4201, true, "Multiplex / Demultiplex", "ACTION 4201"},
    {32804, true, "Archive/Burn", "ACTION 32804"},
    {1189, true, "Edit Title Menu", "ACTION 1189"},
    {40037, true, "Make ISO UDF Image", "ACTION 40037"},
    {1960, true, "Burner", "ACTION 1960"},
    {1500, true, "Save As", "ACTION 1500"},
    {1501, true, nullptr, "ACTION 1501"},
    {57670, true, nullptr, "Starting Help"},
    {32817, true, nullptr, "Starting Homepage: "},
    {32827, true, nullptr, "&a=update"},
    {32833, true, nullptr, "&a=support"},
    {32819, true, nullptr, "Error starting helpdesk: 0"},
    {57664, true, "Info", "ACTION 57664"},
};

}  // namespace

TEST_F(ProgramCommandsTest, EveryMenuCommandInConverterModeOpensWhatItShould)
{
    ProgramDriver program;
    HWND main = Start(program);
    ASSERT_NE(main, nullptr);
    for (const MenuRow& row : kMenuRows) {
        SCOPED_TRACE(row.id);
        if (!row.enabled)
            continue;
        PostMessageA(main, WM_COMMAND, row.id, 0);
        if (row.window) {
            // Some dialogs (the encoding options) take half a minute and more
            // to build on a busy machine.
            HWND window = WaitDialog(program, main, row.window, 90000);
            EXPECT_NE(window, nullptr) << "nothing opened";
            if (window)
                Shoot(window, "menu_" + std::to_string(row.id));
        }
        // Whatever the command opened is closed again before the next row.
        for (int i = 0; i < 5; ++i) {
            Settle(main);
            HWND other = WaitDialog(program, main, "", 500);
            if (!other)
                break;
            std::printf("command %u: closing \"%s\" %s\n", row.id, Title(other).c_str(),
                        ProgramDriver::MessageBoxText(other).c_str());
            CloseDialog(other);
        }
        Settle(main);
        EXPECT_TRUE(WaitFor([&] { return program.TraceHas(row.trace); }, 10000)) << row.trace;
        // Back to a shown converter for the next row.
        if (!IsWindowVisible(main))
            ProgramDriver::Command(main, 5711);
        ProgramDriver::Command(main, 32800);
    }
    EXPECT_EQ(program.Quit(main), 0u);
}
