// The player, cutter and DV pages of the real Morvantix.exe: the panels
// show their own skin pictures, the cut list's column is as wide as the
// playlist's, and held buttons repeat their commands at their own pace.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <PageWindows.h>

#include "DialogDriver.h"
#include "ProgramDriver.h"
#include "TestFiles.h"

namespace {

// The picture a panel shows at its middle: one of its set's state pictures
// there (a zone's command may be disabled while nothing plays, or checked).
void ExpectPicture(HWND main, int id, const char* element)
{
    SCOPED_TRACE(element);
    HWND panel = ProgramDriver::VisibleControl(main, id);
    ASSERT_NE(panel, nullptr);
    RECT r;
    GetClientRect(panel, &r);
    const POINT middle = {r.right / 2, r.bottom / 2};
    const unsigned normal = dialogdriver::SkinPictureColour(element, "NORMAL", middle),
                   disabled = dialogdriver::SkinPictureColour(element, "DISABLED", middle),
                   down = dialogdriver::SkinPictureColour(element, "DOWN", middle),
                   over = dialogdriver::SkinPictureColour(element, "OVER", middle);
    ASSERT_NE(normal, CLR_INVALID);
    // Each new window of a long suite opens further down and to the right,
    // at last partly off the screen: probe with the program in the corner.
    SetWindowPos(main, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const unsigned colour = mvxtest::ProbeColour(panel, middle.x, middle.y, {normal, disabled, down, over});
    EXPECT_TRUE(colour == normal || colour == disabled || colour == down || colour == over) << std::hex << colour;
}

struct FileDialogSearch {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindFileDialogOf(HWND window, LPARAM data)
{
    FileDialogSearch* search = reinterpret_cast<FileDialogSearch*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == search->process && IsWindowVisible(window) &&
        (GetDlgItem(window, 0x47C) || GetDlgItem(window, 0x480))) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Posts a command that opens a file dialog in the program and answers the
// dialog with path; true once the dialog has gone.
bool CommandWithFile(ProgramDriver& program, HWND main, UINT id, const std::string& path)
{
    PostMessageA(main, WM_COMMAND, id, 0);
    FileDialogSearch search = {program.ProcessId(), nullptr};
    for (int i = 0; i < 400 && !search.found; ++i) {
        Sleep(50);
        EnumWindows(FindFileDialogOf, reinterpret_cast<LPARAM>(&search));
    }
    if (!search.found)
        return false;
    // The explorer dialog's name field (a combo box with an edit), or the
    // old dialog's edit.
    SetDlgItemTextA(search.found, 0x47C, path.c_str());
    SetDlgItemTextA(search.found, 0x480, path.c_str());
    PostMessageA(search.found, WM_COMMAND, IDOK, 0);
    for (int i = 0; i < 400 && IsWindow(search.found); ++i)
        Sleep(50);
    DWORD_PTR result = 0;
    SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
    return !IsWindow(search.found);
}

// The milliseconds of the trace lines that log the command, one per
// command (handlers along the route that log it too add lines within the
// same few milliseconds).
std::vector<int> ActionTimes(const std::string& trace, UINT id)
{
    const std::string action = " : ACTION " + std::to_string(id);
    std::vector<int> times;
    size_t at = 0;
    while ((at = trace.find(action, at)) != std::string::npos) {
        const size_t end = at + action.size();
        at = end;
        if (end < trace.size() && trace[end] >= '0' && trace[end] <= '9')
            continue;  // a longer id
        const size_t line = trace.rfind('\n', end);
        const size_t start = line == std::string::npos ? 0 : line + 1;
        const std::string head = trace.substr(start, end - action.size() - start);
        const size_t number = head.find_last_not_of("0123456789");
        const int ms = std::atoi(head.c_str() + (number == std::string::npos ? 0 : number + 1));
        if (times.empty() || ms - times.back() > 20)
            times.push_back(ms);
    }
    return times;
}

// Holds the left button on a panel's zone (its rectangle in the panel) for
// the time given, waiting first until the zone's item is enabled (its
// picture is its set's NORMAL colour); the command's times while held.
std::vector<int> HoldZone(ProgramDriver& program, HWND main, int panelId, const char* element, int zoneId, UINT command,
                          int holdMs)
{
    POINT centre;
    if (!dialogdriver::SkinZoneCentre(element, zoneId, centre)) {
        ADD_FAILURE() << "no zone " << zoneId << " in " << element;
        return {};
    }
    HWND panel = ProgramDriver::VisibleControl(main, panelId);
    if (!panel) {
        ADD_FAILURE() << "no panel " << panelId;
        return {};
    }
    SetWindowPos(main, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const int x = centre.x, y = centre.y;
    // The zone's NORMAL picture where it differs from the DISABLED one.
    const unsigned normal = dialogdriver::SkinPictureColour(element, "NORMAL", centre);
    const bool enabled = normal != CLR_INVALID && mvxtest::ProbeColour(panel, x, y, {normal}) == normal;
    if (!enabled) {
        ADD_FAILURE() << "command " << command << " stays disabled";
        return {};
    }
    // The pointer rests on the zone, so no move takes the press away.
    POINT screen = {x, y};
    ClientToScreen(panel, &screen);
    POINT resting = {};
    GetCursorPos(&resting);
    SetCursorPos(screen.x, screen.y);
    const size_t before = ActionTimes(program.Trace(), command).size();
    PostMessageA(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    Sleep(holdMs);
    PostMessageA(panel, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    DWORD_PTR result = 0;
    SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
    // Later tests' windows find the pointer where it was.
    SetCursorPos(resting.x, resting.y);
    // The trace reaches its file a moment later.
    std::vector<int> times;
    for (int i = 0; i < 20; ++i) {
        times = ActionTimes(program.Trace(), command);
        if (times.size() > before)
            break;
        Sleep(100);
    }
    times.erase(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(std::min(before, times.size())));
    return times;
}

// The period the commands came at: the median gap between them.
int Period(std::vector<int> times)
{
    std::vector<int> gaps;
    for (size_t i = 1; i < times.size(); ++i)
        gaps.push_back(times[i] - times[i - 1]);
    if (gaps.empty())
        return 0;
    std::sort(gaps.begin(), gaps.end());
    return gaps[gaps.size() / 2];
}

TEST(ShellPages, HeldButtonsRepeatAtTheirPeriods)
{
    ProgramDriver::ClearSettings();
    ProgramDriver program;
    ASSERT_TRUE(program.Start());
    HWND main = program.WaitMainWindow();
    ASSERT_NE(main, nullptr);
    ProgramDriver::Command(main, 32801);  // the player
    // Two playlist entries (so the previous and next buttons work) and the
    // first of them loaded (so the transport buttons do).
    const std::string clip = mvxtest::fixturePath("timeline", "clip320.avi");
    ASSERT_TRUE(CommandWithFile(program, main, 2253, clip));
    ASSERT_TRUE(CommandWithFile(program, main, 2253, mvxtest::fixturePath("timeline", "clip640.avi")));
    ASSERT_TRUE(CommandWithFile(program, main, 310, clip));
    // Paused, the clip keeps the transport enabled however long the test takes.
    ProgramDriver::Command(main, 430);

    // Rewind held for a second: about six commands, 200 ms apart.
    std::vector<int> rewind = HoldZone(program, main, 1210, "btn_player", 53, 2276, 1100);
    EXPECT_GE(rewind.size(), 4u);
    EXPECT_LE(rewind.size(), 7u);
    EXPECT_NEAR(Period(rewind), 200, 60);
    // "audio_control"'s previous: 500 ms. The clip is the playlist's first,
    // so the commands load nothing that would hold the program up.
    std::vector<int> previous = HoldZone(program, main, 1201, "audio_control", 66, 2271, 1600);
    EXPECT_GE(previous.size(), 3u);
    EXPECT_NEAR(Period(previous), 500, 80);
    // The volume buttons: 300 ms. Down first, as the volume starts at its
    // top, where Up is disabled.
    for (const auto& zone : {std::make_pair(96, 2273u), std::make_pair(37, 2272u)}) {
        SCOPED_TRACE(zone.second);
        std::vector<int> volume = HoldZone(program, main, 1201, "audio_control", zone.first, zone.second, 1100);
        EXPECT_GE(volume.size(), 3u);
        EXPECT_LE(volume.size(), 5u);
        EXPECT_NEAR(Period(volume), 300, 60);
    }

    // Nothing plays on when the program goes (its video window would
    // linger over the next test's pages).
    ProgramDriver::Command(main, 32813);
    EXPECT_EQ(program.Quit(main), 0u);
}

TEST(ShellPages, PanelsShowTheirPicturesAndTheListsShareTheirWidth)
{
    ProgramDriver::ClearSettings();
    ProgramDriver program;
    ASSERT_TRUE(program.Start());
    HWND main = program.WaitMainWindow();
    ASSERT_NE(main, nullptr);

    ProgramDriver::Command(main, 32801);  // the player
    ExpectPicture(main, 1210, "btn_player");
    ExpectPicture(main, 1201, "audio_control");
    ExpectPicture(main, 1292, "tracks_buttons");
    HWND playlist = ProgramDriver::VisibleControl(main, 1206);
    ASSERT_NE(playlist, nullptr);
    RECT listRect;
    GetClientRect(playlist, &listRect);
    const int playlistWidth = static_cast<int>(SendMessageA(playlist, LVM_GETCOLUMNWIDTH, 0, 0));
    EXPECT_EQ(playlistWidth, listRect.right - 16);

    ProgramDriver::Command(main, 32802);  // the cutter
    ExpectPicture(main, 1210, "btn_player");
    ExpectPicture(main, 1201, "cutter_control");
    HWND cuts = ProgramDriver::VisibleControl(main, 1208);
    ASSERT_NE(cuts, nullptr);
    EXPECT_EQ(SendMessageA(cuts, LVM_GETCOLUMNWIDTH, 0, 0), playlistWidth);

    ProgramDriver::Command(main, 32832);  // DV capture
    ExpectPicture(main, 7376, "btn_dvcapture");
    ExpectPicture(main, 1201, "dv_control");

    EXPECT_EQ(program.Quit(main), 0u);
}

}  // namespace
