// The player and cutter pages of the real Morvantix.exe: the panels show
// their own skin pictures, and the cut list's column is as wide as the
// playlist's.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include <PageWindows.h>

#include "ProgramDriver.h"

namespace {

struct Found {
    int id;
    HWND window;
};

BOOL CALLBACK FindVisible(HWND child, LPARAM data)
{
    Found* f = reinterpret_cast<Found*>(data);
    if (GetDlgCtrlID(child) == f->id && IsWindowVisible(child)) {
        f->window = child;
        return FALSE;
    }
    return TRUE;
}

// The control of the id on a visible page of the main window.
HWND VisibleControl(HWND main, int id)
{
    Found found = {id, nullptr};
    EnumChildWindows(main, FindVisible, reinterpret_cast<LPARAM>(&found));
    return found.window;
}

// The picture a panel shows at its middle: its set's NORMAL or DISABLED
// colour (a zone's command may be disabled while nothing plays).
void ExpectPicture(HWND main, int id, unsigned normal, unsigned disabled)
{
    SCOPED_TRACE(id);
    HWND panel = VisibleControl(main, id);
    ASSERT_NE(panel, nullptr);
    RECT r;
    GetClientRect(panel, &r);
    const unsigned colour = mvxtest::ProbeColour(panel, r.right / 2, r.bottom / 2, {normal, disabled});
    EXPECT_TRUE(colour == normal || colour == disabled) << std::hex << colour;
}

TEST(ShellPages, PanelsShowTheirPicturesAndTheListsShareTheirWidth)
{
    ProgramDriver::ClearSettings();
    ProgramDriver program;
    ASSERT_TRUE(program.Start());
    HWND main = program.WaitMainWindow();
    ASSERT_NE(main, nullptr);

    ProgramDriver::Command(main, 32801);  // the player
    ExpectPicture(main, 1210, 0x2E6B4F, 0x1E4B3F);
    ExpectPicture(main, 1201, 0x6B2E5A, 0x4B1E3A);
    ExpectPicture(main, 1292, 0x5A6B2E, 0x3A4B1E);
    HWND playlist = VisibleControl(main, 1206);
    ASSERT_NE(playlist, nullptr);
    RECT listRect;
    GetClientRect(playlist, &listRect);
    const int playlistWidth = static_cast<int>(SendMessageA(playlist, LVM_GETCOLUMNWIDTH, 0, 0));
    EXPECT_EQ(playlistWidth, listRect.right - 16);

    ProgramDriver::Command(main, 32802);  // the cutter
    ExpectPicture(main, 1210, 0x2E6B4F, 0x1E4B3F);
    ExpectPicture(main, 1201, 0x2E4F6B, 0x1E3F4B);
    HWND cuts = VisibleControl(main, 1208);
    ASSERT_NE(cuts, nullptr);
    EXPECT_EQ(SendMessageA(cuts, LVM_GETCOLUMNWIDTH, 0, 0), playlistWidth);

    EXPECT_EQ(program.Quit(main), 0u);
}

}  // namespace
