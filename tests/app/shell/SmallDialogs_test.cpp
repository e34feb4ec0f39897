// The selection dialog, the hint box and the floating video window, driven
// by messages.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppRegistry.h"
#include "ArchiveItemFile.h"
#include "CMessage.h"
#include "DialogDriver.h"
#include "DialogsResource.h"
#include "ModalScript.h"
#include "RegistryTestKey.h"
#include "Selector.h"
#include "ShellDoubles.h"
#include "dlgFloatVideo.h"

using namespace dialogdriver;

namespace {

// Returns null both when no modal dialog is found and when the one found lacks the control. The
// scripts below turn that null into a false return before they read or post anything.
HWND OpenDialogWith(int controlId)
{
    HWND dialog = FindModalDialog();
    return dialog && GetDlgItem(dialog, controlId) ? dialog : nullptr;
}

}  // namespace

TEST(SelectionDialog, ChoiceByOkDoubleClickAndCancel)
{
    enum Action { Ok, DoubleClickThird, CancelAfterChange };
    struct Case {
        const char* what;
        std::vector<const char*> texts;
        int preselected;
        Action action;
        int result;
        // The value of m_nSelected after DoModal has returned, whichever way the dialog was
        // closed.
        int selected;
        // The list's LB_GETCURSEL answer before the script acts; -1 is LB_ERR, no entry selected.
        int shownSelection;
    } cases[] = {
        {"preselection outside the list: none shown, OK gives 0", {"High", "Normal", "Low"}, 5, Ok, IDOK, 0, -1},
        {"empty list: OK gives 0", {}, 1, Ok, IDOK, 0, -1},
        {"double click on the third entry", {"High", "Normal", "Low"}, 0, DoubleClickThird, IDOK, 2, 0},
        {"Cancel after changing the selection", {"High", "Normal", "Low"}, 1, CancelAfterChange, IDCANCEL, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Selector selector(nullptr);
        for (const char* text : c.texts)
            selector.m_Texts.Add(text);
        selector.m_nSelected = c.preselected;
        // Neither LB_ERR nor an index, so a script that never got as far as the list fails the
        // last check in each row.
        int shown = -2;
        // Set up before DoModal, which does not return until the dialog has closed. The lambda
        // works on this pass's locals by reference, so they must outlive the call.
        ModalScript script([&] {
            HWND dialog = OpenDialogWith(IDC_SELECTOR_LIST);
            if (!dialog)
                return false;
            HWND list = Item(dialog, IDC_SELECTOR_LIST);
            shown = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
            if (c.action == Ok) {
                // Posted, not sent: the script can return before the dialog handles the command
                // that closes it.
                PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            } else if (c.action == DoubleClickThird) {
                // LB_SETCURSEL sends the parent no LBN_SELCHANGE, so the dialog is told of the
                // choice by the double click alone. This row opens at 0 and must end with 2.
                SendMessageA(list, LB_SETCURSEL, 2, 0);
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SELECTOR_LIST, LBN_DBLCLK),
                             reinterpret_cast<LPARAM>(list));
            } else {
                // The list moves from 1 to 2, yet m_nSelected must still be 1 after Cancel.
                SendMessageA(list, LB_SETCURSEL, 2, 0);
                PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            }
            return true;
        });
        EXPECT_EQ(selector.DoModal(), c.result);
        EXPECT_EQ(selector.m_nSelected, c.selected);
        EXPECT_EQ(shown, c.shownSelection);
    }
}

class TipTest : public testing::Test {
protected:
    // Points the global registry root at the test's own key, so that tip settings written during a
    // test land there. sizeof gives lstrcpynA the room in the array, terminator included.
    void SetUp() override { lstrcpynA(g_AppRegistryRoot, key.Path(), sizeof(g_AppRegistryRoot)); }
    void TearDown() override
    {
        // gtest calls TearDown before it destroys the fixture, so key.Path() can still be used
        // here.
        RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(key.Path()) + "\\ShowTips").c_str());
        lstrcpynA(g_AppRegistryRoot, APP_REGISTRY_ROOT_DEFAULT, sizeof(g_AppRegistryRoot));
    }
    RegistryTestKey key;
};

TEST_F(TipTest, ClearingTheBoxStoresAtOnceEvenWhenClosedByTheCloseBox)
{
    int opened = 0;
    std::string text, query;
    bool checked = false;
    ModalScript script([&] {
        HWND dialog = OpenDialogWith(IDC_MESSAGE_ALWAYS);
        if (!dialog)
            return false;
        ++opened;
        text = ItemText(dialog, IDC_MESSAGE_TEXT);
        // Read before the click, since the click changes the state.
        checked = IsDlgButtonChecked(dialog, IDC_MESSAGE_ALWAYS) == BST_CHECKED;
        Click(dialog, IDC_MESSAGE_ALWAYS);
        // Read while the box is still open: the value is there already.
        query = RegQueryUser(std::string(key.Path()) + "\\ShowTips", "5028");
        // Closes without OK, so the stored value cannot depend on the box being confirmed.
        PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    });
    CMessage tip(nullptr);
    EXPECT_EQ(tip.ShowTip(IDS_BURN_WITHOUT_REENCODING), 1);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(checked);
    EXPECT_EQ(text, "This file can be burnt to DVD without re-encoding.");
    EXPECT_NE(query.find("REG_DWORD"), std::string::npos) << query;
    EXPECT_NE(query.find("0x0"), std::string::npos) << query;
    EXPECT_EQ(CMessage::IsTipEnabled(IDS_BURN_WITHOUT_REENCODING), 0);

    // The next request shows nothing and still answers 1.
    CMessage again(nullptr);
    EXPECT_EQ(again.ShowTip(IDS_BURN_WITHOUT_REENCODING), 1);
    EXPECT_EQ(opened, 1);
}

TEST_F(TipTest, CheckingAgainShowsTheHintAgain)
{
    // Switching off first makes the test cover the way back from a disabled tip, not just the
    // state of a tip nobody has touched.
    CMessage::SetTipEnabled(IDS_BURN_WITHOUT_REENCODING, 0);
    CMessage::SetTipEnabled(IDS_BURN_WITHOUT_REENCODING, 1);
    int opened = 0;
    ModalScript script([&] {
        HWND dialog = OpenDialogWith(IDC_MESSAGE_ALWAYS);
        if (!dialog)
            return false;
        ++opened;
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return true;
    });
    CMessage tip(nullptr);
    EXPECT_EQ(tip.ShowTip(IDS_BURN_WITHOUT_REENCODING), 1);
    EXPECT_EQ(opened, 1);
}

// ---- floating video -------------------------------------------------------------

namespace {

// window is in screen coordinates, while client and child are both relative to the dialog's client
// area and can be compared directly. The last two fields are filled after DoModal has returned.
struct FloatRun {
    RECT window = {};
    RECT client = {};
    RECT child = {};
    bool childHiddenAfter = false;
    HWND childParentAfter = nullptr;
};

// Opens the window, gives it a child as the player's video output would,
// optionally moves and sizes it, then closes it by its close box.
FloatRun RunFloatVideo(const RECT* placeAt)
{
    FloatRun run;
    // Lives outside the script because the handle is needed again once the dialog is gone; it
    // stays null if no dialog was found.
    HWND video = nullptr;
    ModalScript script([&] {
        HWND dialog = FindModalDialog();
        if (!dialog)
            return false;
        // Starts at 10 by 10, far smaller than the client areas used here, so a child that fills
        // the dialog must have been resized by it.
        video = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, dialog, nullptr, nullptr,
                                nullptr);
        if (placeAt)
            MoveWindow(dialog, placeAt->left, placeAt->top, placeAt->right - placeAt->left,
                       placeAt->bottom - placeAt->top, TRUE);
        else
            SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        GetWindowRect(dialog, &run.window);
        GetClientRect(dialog, &run.client);
        GetWindowRect(video, &run.child);
        // A null source window means screen coordinates, and the count of 2 converts both corners
        // of the RECT. A child at the client origin comes out with left and top 0.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&run.child), 2);
        PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    });
    dlgFloatVideo floating(nullptr);
    floating.DoModal();
    if (video) {
        run.childHiddenAfter = !IsWindowVisible(video);
        run.childParentAfter = GetParent(video);
        DestroyWindow(video);
    }
    return run;
}

}  // namespace

TEST(FloatingVideo, FitsItsVideoKeepsItOnCloseAndComesBackInPlace)
{
    TestApp app;
    // Given as edges, 120, 90, 540, 390; RunFloatVideo turns them back into a size of 420 by 300
    // for MoveWindow.
    RECT place = {120, 90, 120 + 420, 90 + 300};
    FloatRun first = RunFloatVideo(&place);
    EXPECT_EQ(first.child.left, 0);
    EXPECT_EQ(first.child.top, 0);
    // A client rectangle starts at 0, 0, so its right and bottom are its width and height;
    // equality means the child covers all of it.
    EXPECT_EQ(first.child.right, first.client.right);
    EXPECT_EQ(first.child.bottom, first.client.bottom);
    EXPECT_TRUE(first.childHiddenAfter);
    // A child window given no parent hangs under the desktop.
    EXPECT_TRUE(first.childParentAfter == nullptr || first.childParentAfter == GetDesktopWindow());

    FloatRun second = RunFloatVideo(nullptr);
    EXPECT_EQ(second.window.left, place.left);
    EXPECT_EQ(second.window.top, place.top);
    EXPECT_EQ(second.window.right - second.window.left, place.right - place.left);
    EXPECT_EQ(second.window.bottom - second.window.top, place.bottom - place.top);
}

TEST(FloatingVideo, ThePlaceComesBackThroughTheSettingsFile)
{
    RECT place = {60, 70, 60 + 380, 70 + 260};
    std::string file = FixturePath("shell/float_video_settings.xml");
    {
        // This scope ends the first TestApp before the second is created, so the settings have to
        // travel through the file.
        TestApp app;
        RunFloatVideo(&place);
        nAppSettingsLayout layout(app.m_Settings);
        // Runs after the window has closed and with false for the second argument; the load
        // further down passes true.
        ASSERT_TRUE(ArchiveItemPath(&layout, false, file.c_str(), "Windows"));
    }
    TestApp restarted;
    nAppSettingsLayout layout(restarted.m_Settings);
    // Has to come before the window opens, because the run below places nothing itself and only
    // measures.
    ASSERT_TRUE(ArchiveItemPath(&layout, true, file.c_str(), "Windows"));
    FloatRun run = RunFloatVideo(nullptr);
    // The expected edges are 60, 70, 440 and 330, so position and size are both checked.
    EXPECT_EQ(run.window.left, place.left);
    EXPECT_EQ(run.window.top, place.top);
    EXPECT_EQ(run.window.right, place.right);
    EXPECT_EQ(run.window.bottom, place.bottom);
}
