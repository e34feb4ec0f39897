// Command dialogs with a target that records what reaches it: commands and
// OK/Cancel, command combo boxes and trees, trackbar commands, handler
// queries, and the page manager.
#include <gtest/gtest.h>

#include "COXToolTipCtrl.h"
#include "DebugTrace.h"
#include "ModalScript.h"
#include "nCmdDialog.h"
#include "nCmdDialogManager.h"
#include "nCmdTreeCtrl.h"
#include "ui_cmd_test_ids.h"

#include <commctrl.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Drives command dialogs with hand-made window messages and checks which commands come out at a
// recording target. The target logs its OnCmdMsg calls, and a test steers it through checkId,
// which decides the command that an update pass finds checked. The fixture opens a fresh modeless
// dialog for each test, and opening may already fill the log, so several tests clear it before the
// step they check. The modal dialog and the page manager run without the fixture, and the
// manager's failed page is confirmed through a trace file.
struct Call {
    UINT id;
    int code;
    bool query;
    HWND other;  // the state's control at the time of the call
};

// Records every call; checks the command checkId on update requests; claims
// to handle every command it is asked about.
class RecordingTarget : public CCmdTarget {
public:
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override
    {
        // The meaning of extra depends on the code, so it is cast to CCmdUI just for update
        // requests and for commands that carry one; for other codes state stays null.
        CCmdUI* state =
            code == CN_UPDATE_COMMAND_UI || (code == CN_COMMAND && extra) ? static_cast<CCmdUI*>(extra) : nullptr;
        calls.push_back(
            Call{id, code, handlerInfo != nullptr, state && state->m_pOther ? state->m_pOther->m_hWnd : nullptr});
        // A query is logged but leaves before SetCheck, so asking about a handler has no side
        // effect.
        if (handlerInfo)
            return TRUE;
        if (code == CN_UPDATE_COMMAND_UI && state && id == checkId)
            state->SetCheck(1);
        return TRUE;
    }
    // Leaves queries out, so a count tells how often a command or update really arrived.
    int Count(UINT id, int code) const
    {
        int n = 0;
        for (const Call& c : calls)
            n += c.id == id && c.code == code && !c.query;
        return n;
    }
    std::vector<Call> calls;
    UINT checkId = 0;
};

class CmdDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX init = {sizeof init, ICC_WIN95_CLASSES};
        InitCommonControlsEx(&init);
    }
    void SetUp() override
    {
        // The target is set before the window exists, so that whatever the dialog sends while
        // opening already has a receiver.
        dialog.SetCommandTarget(&target);
        ASSERT_TRUE(dialog.Create(IDD_CMD, nullptr));
    }
    void TearDown() override
    {
        if (dialog.GetSafeHwnd())
            dialog.DestroyWindow();
    }
    // Declared before the dialog so that it is destroyed after it: the dialog holds a pointer to
    // the target.
    RecordingTarget target;
    nCmdDialog dialog;
};

}  // namespace

TEST_F(CmdDialogTest, AModelessPageForwardsOkAndStaysOpen)
{
    dialog.SendMessage(WM_COMMAND, IDOK, 0);
    dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(target.Count(IDOK, CN_COMMAND), 1);
    EXPECT_EQ(target.Count(IDCANCEL, CN_COMMAND), 1);
    EXPECT_TRUE(IsWindow(dialog.GetSafeHwnd()));
    dialog.ShowWindow(SW_SHOW);
    EXPECT_TRUE(dialog.IsWindowVisible());

    // Other commands reach the target with the sending control at hand.
    target.calls.clear();
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_GO, BN_CLICKED), (LPARAM)::GetDlgItem(dialog.m_hWnd, IDC_GO));
    // CN_COMMAND and BN_CLICKED are both 0 in MFC, so this also counts plain commands with that
    // id; hence at least one, not exactly one.
    ASSERT_GE(target.Count(IDC_GO, BN_CLICKED), 1);
    for (const Call& c : target.calls) {
        if (c.id == IDC_GO && c.code == BN_CLICKED) {
            EXPECT_EQ(c.other, ::GetDlgItem(dialog.m_hWnd, IDC_GO));
        }
    }
}

TEST(CmdDialogModal, TheSameDialogRunModallyClosesOnOk)
{
    RecordingTarget target;
    nCmdDialog dialog;
    // DoModal does not return until the dialog closes, so the closing has to come from this
    // script. It returns false as long as there is no dialog to close.
    ModalScript script([] {
        HWND box = FindModalDialog();
        if (!box)
            return false;
        // Posted, not sent, so that the script returns before the dialog handles OK and ends its
        // loop.
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return true;
    });
    EXPECT_EQ(dialog.DoModal(IDD_CMD, &target), IDOK);
    EXPECT_EQ(target.Count(IDOK, CN_COMMAND), 1);
    // Opening updated the controls against the target.
    EXPECT_GE(target.Count(IDC_GO, CN_UPDATE_COMMAND_UI), 1);
}

TEST_F(CmdDialogTest, TargetChecksSelectTheComboItemExceptWhileDroppedDown)
{
    nCmdComboBox& combo = dialog.GetCommandCombo(IDC_COMMANDS);
    ASSERT_TRUE(combo.GetSafeHwnd());
    EXPECT_EQ(&dialog.FindCommandCombo(IDC_COMMANDS), &combo);
    combo.AddCommand(ID_FIRST);
    combo.AddCommand(ID_SECOND);
    combo.AddCommand(ID_UNNAMED);
    CString text;
    combo.GetLBText(0, text);
    EXPECT_STREQ(text, "First command");
    combo.GetLBText(2, text);
    EXPECT_STREQ(text, "No resource string for command 40003.");
    EXPECT_EQ(combo.GetItemData(1), (DWORD_PTR)ID_SECOND);

    target.checkId = ID_SECOND;
    // The button's command serves to set off an update pass. The target checks ID_SECOND in it,
    // and the combo follows by selecting item 1.
    dialog.SendMessage(WM_COMMAND, IDC_GO, 0);
    EXPECT_EQ(combo.GetCurSel(), 1);

    combo.ShowDropDown(TRUE);
    ASSERT_TRUE(combo.GetDroppedState());
    target.checkId = ID_FIRST;
    dialog.SendMessage(WM_COMMAND, IDC_GO, 0);
    // The same pass now asks for item 0, but an open list keeps the user's selection;
    // SelectCommand reports the refusal with false. Once the list is closed, the next pass moves
    // the selection to 0.
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_FALSE(combo.SelectCommand(ID_FIRST));
    combo.ShowDropDown(FALSE);
    dialog.SendMessage(WM_COMMAND, IDC_GO, 0);
    EXPECT_EQ(combo.GetCurSel(), 0);

    // Choosing an item sends its command.
    target.calls.clear();
    // SetCurSel sends no notification of its own, so the message a user's choice would cause is
    // sent by hand below.
    combo.SetCurSel(2);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_COMMANDS, CBN_SELENDOK), (LPARAM)combo.m_hWnd);
    EXPECT_EQ(target.Count(ID_UNNAMED, CN_COMMAND), 1);
}

TEST_F(CmdDialogTest, ComboIndexesOfUnknownAndDuplicateCommands)
{
    nCmdComboBox& combo = dialog.GetCommandCombo(IDC_COMMANDS);
    combo.AddCommand(ID_FIRST, "a");
    combo.AddCommand(ID_SECOND, "b");
    combo.SetCurSel(1);
    EXPECT_TRUE(combo.SelectCommand(49999));  // never added: the first item
    EXPECT_EQ(combo.GetCurSel(), 0);
    // An unknown command gives index 0, the same as the first item, so the result alone does not
    // prove that the command was added.
    EXPECT_EQ(combo.FindCommand(49999), 0);

    combo.ResetContent();
    combo.AddCommand(ID_FIRST, "a");
    combo.AddCommand(ID_SECOND, "b");
    combo.AddCommand(ID_FIRST, "a again");  // the map's count is unchanged: 2 - 1
    EXPECT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.FindCommand(ID_FIRST), 1);

    nArray<CString> texts;
    texts.Add("x");
    texts.Add("y");
    combo.ResetContent();
    // The texts get consecutive ids from the one given: "x" is ID_FIRST and "y" is ID_FIRST + 1.
    // The checks below therefore need ID_SECOND to follow ID_FIRST directly.
    combo.AddCommands(ID_FIRST, texts);
    EXPECT_EQ(combo.FindCommand(ID_SECOND), 1);
    EXPECT_EQ(combo.GetItemData(1), (DWORD_PTR)ID_SECOND);
}

TEST_F(CmdDialogTest, TreeItemsLandUnderKnownParentsElseAtTheRoot)
{
    nCmdTreeCtrl tree;
    ASSERT_TRUE(tree.SubclassDlgItem(IDC_TREE, &dialog));
    HTREEITEM first = tree.AddCommand(ID_FIRST);
    HTREEITEM orphan = tree.AddCommand(ID_UNNAMED, 49999, 0, "orphan");
    // From here on a command added without a parent goes under ID_FIRST; the orphan above named a
    // parent that is not in the tree and went to the root.
    tree.SetDefaultParent(ID_FIRST);
    HTREEITEM second = tree.AddCommand(ID_SECOND);
    EXPECT_EQ(tree.GetParentItem(first), nullptr);
    EXPECT_EQ(tree.GetParentItem(orphan), nullptr);
    EXPECT_EQ(tree.GetParentItem(second), first);
    EXPECT_STREQ(tree.GetItemText(second), "Second command");
    EXPECT_TRUE(tree.GetItemState(first, TVIS_EXPANDED) & TVIS_EXPANDED);

    target.calls.clear();
    tree.SelectCommand(ID_SECOND);
    EXPECT_EQ(tree.GetSelectedItem(), second);
    EXPECT_EQ(target.Count(ID_SECOND, CN_COMMAND), 1);  // the selection change was sent
    // Unlike the combo, which falls back to its first item, the tree drops its selection for an
    // unknown command.
    tree.SelectCommand(49998);
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);

    // An item's tip is its text, cut to the tip buffer.
    char buffer[5] = "xxxx";
    NMTVGETINFOTIPA tip = {};
    tip.hdr.hwndFrom = tree.m_hWnd;
    tip.hdr.idFrom = IDC_TREE;
    tip.hdr.code = TVN_GETINFOTIPA;
    tip.pszText = buffer;
    // The size counts the terminating zero: 5 bytes leave room for 4 characters, so "Second
    // command" arrives as "Seco".
    tip.cchTextMax = sizeof buffer;
    tip.hItem = second;
    dialog.SendMessage(WM_NOTIFY, IDC_TREE, (LPARAM)&tip);
    EXPECT_STREQ(buffer, "Seco");

    // The tree's own update pass: a target's check selects the item.
    target.checkId = ID_FIRST;
    EXPECT_TRUE(tree.UpdateCommandUI(&target, FALSE));
    EXPECT_EQ(tree.GetSelectedItem(), first);
    // The window belongs to the dialog and outlives this local object, so the object has to let go
    // of it first.
    tree.UnsubclassWindow();
}

TEST_F(CmdDialogTest, TrackbarScrollsBecomeCommandsScrollBarsDoNot)
{
    HWND slider = ::GetDlgItem(dialog.m_hWnd, IDC_SLIDER), bar = ::GetDlgItem(dialog.m_hWnd, IDC_SCROLL);
    dialog.SendMessage(WM_HSCROLL, SB_LINERIGHT, (LPARAM)slider);
    dialog.SendMessage(WM_HSCROLL, SB_LINERIGHT, (LPARAM)bar);
    dialog.SendMessage(WM_VSCROLL, SB_LINEDOWN, (LPARAM)slider);
    // The slider sent both a horizontal and a vertical scroll message, and one command is expected
    // from the two.
    EXPECT_EQ(target.Count(IDC_SLIDER, CN_COMMAND), 1);
    EXPECT_EQ(target.Count(IDC_SCROLL, CN_COMMAND), 0);
    for (const Call& c : target.calls) {
        if (c.id == IDC_SLIDER && c.code == CN_COMMAND) {
            EXPECT_EQ(c.other, slider);
        }
    }
}

TEST_F(CmdDialogTest, AHandlerQueryRunsNothing)
{
    nCmdComboBox& combo = dialog.GetCommandCombo(IDC_COMMANDS);
    combo.AddCommand(ID_FIRST, "a");
    combo.AddCommand(ID_SECOND, "b");
    combo.SetCurSel(0);
    target.checkId = ID_SECOND;
    target.calls.clear();
    AFX_CMDHANDLERINFO info = {};
    // A non-null handler info makes this a question whether the command has a handler, not an
    // order to run it.
    EXPECT_TRUE(dialog.OnCmdMsg(IDC_GO, CN_COMMAND, nullptr, &info));
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_TRUE(target.calls[0].query);
    EXPECT_EQ(combo.GetCurSel(), 0);  // no update pass ran
    dialog.OnCmdMsg(IDOK, CN_COMMAND, nullptr, &info);
    // The log has not grown: the dialog answers the query for OK without asking the target, and
    // without closing.
    EXPECT_EQ(target.calls.size(), 1u);
    EXPECT_TRUE(IsWindow(dialog.GetSafeHwnd()));
}

TEST_F(CmdDialogTest, AnOwnedToolTipHearsTheDialogsMessages)
{
    COXToolTipCtrl* tip = new COXToolTipCtrl;  // the dialog deletes it
    ASSERT_TRUE(tip->Create(&dialog));
    ASSERT_TRUE(tip->AddTool(dialog.GetDlgItem(IDC_GO), "Go on"));
    dialog.SetToolTip(tip);
    EXPECT_EQ(dialog.GetToolTip(), tip);
    MSG msg = {::GetDlgItem(dialog.m_hWnd, IDC_GO), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2), 0, {0, 0}};
    // No message loop runs in this test, so the call that a loop would make before dispatching is
    // made directly.
    dialog.PreTranslateMessage(&msg);  // relayed to the tip, then the dialog's own handling
    CString text;
    EXPECT_TRUE(tip->GetToolText(dialog.GetDlgItem(IDC_GO), text));
    EXPECT_STREQ(text, "Go on");
}

TEST_F(CmdDialogTest, CommandGroupsUpdateTheirControls)
{
    // The trailing 0 ends the list of ids and is not a member of the group.
    dialog.AddCommandGroup("buttons", IDC_GO, IDOK, 0);
    target.calls.clear();
    // With a null target the group falls back to the dialog's own, which is why the requests show
    // up in the log.
    dialog.UpdateCommandGroup("buttons", nullptr, FALSE);
    EXPECT_EQ(target.Count(IDC_GO, CN_UPDATE_COMMAND_UI), 1);
    EXPECT_EQ(target.Count(IDOK, CN_UPDATE_COMMAND_UI), 1);
    // An unknown group name sends nothing, so the total stays at the two requests from above.
    dialog.UpdateCommandGroup("none", nullptr, FALSE);
    EXPECT_EQ(target.calls.size(), 2u);
}

namespace {

// Debug trace lines of this test exe go to a file while the object lives.
class TraceFile {
public:
    TraceFile()
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        path = std::string(temp) + "mvx_cmd_dialog_trace.txt";
        // Lines left by an earlier run could otherwise satisfy a search in Text().
        DeleteFileA(path.c_str());
        HKEY key;
        // The settings are in place before the module name is set. The last part of KeyPath must
        // stay equal to that name, since the settings are kept per module.
        RegCreateKeyExA(HKEY_CURRENT_USER, KeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        DWORD level = 5;
        RegSetValueExA(key, "ERROR", 0, REG_DWORD, reinterpret_cast<BYTE*>(&level), sizeof level);
        RegSetValueExA(key, "LogToFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       DWORD(path.size() + 1));
        RegCloseKey(key);
        DbgSetModuleName("mvx_cmd_dialog_trace");
    }
    ~TraceFile()
    {
        // The trace file has to be closed before it can be deleted below.
        DbgSetModuleName(nullptr);
        RegDeleteKeyA(HKEY_CURRENT_USER, KeyPath);
        DeleteFileA(path.c_str());
    }
    // Ends the tracing as well, so call it after the last step whose output matters.
    std::string Text()
    {
        DbgSetModuleName(nullptr);  // closes the file
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static constexpr const char* KeyPath = "SOFTWARE\\DebugVexa\\mvx_cmd_dialog_trace";
    std::string path;
};

}  // namespace

TEST(CmdDialogManagerTest, OnlyTheLastRequestedPageIsShownOverThePlaceholder)
{
    INITCOMMONCONTROLSEX init = {sizeof init, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&init);
    RecordingTarget target;
    CWnd parent;
    // The parent must be visible: IsWindowVisible is false for a child as long as one of its
    // ancestors is hidden.
    ASSERT_TRUE(
        parent.CreateEx(0, AfxRegisterWndClass(0), "pages", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr));
    HWND area = CreateWindowExA(0, "Static", "", WS_CHILD, 20, 30, 300, 200, parent.m_hWnd,
                                reinterpret_cast<HMENU>(1282), nullptr, nullptr);
    CWnd placeholder(area);
    nCmdDialogManager pages;
    pages.Init(&target, &parent, &placeholder);
    // The second number is both the page's control id and the command that brings the page up.
    nCmdDialog* a = pages.CreateDialog(IDD_CMD_PAGE, 32800);
    nCmdDialog* b = pages.CreateDialog(IDD_CMD_PAGE, 32801);
    ASSERT_TRUE(a->GetSafeHwnd() && b->GetSafeHwnd());
    EXPECT_EQ(a->GetDlgCtrlID(), 32800);
    EXPECT_EQ(a->GetCommandTarget(), &target);
    RECT placed;
    a->GetWindowRect(&placed);
    // Window rectangles are in screen coordinates. The rectangle is converted as two points, after
    // which it must match the placeholder: left 20 + width 300 = 320, top 30 + height 200 = 230.
    MapWindowPoints(nullptr, parent.m_hWnd, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, 20);
    EXPECT_EQ(placed.top, 30);
    EXPECT_EQ(placed.right, 320);
    EXPECT_EQ(placed.bottom, 230);
    // Both pages come from one template and hold this control id; the page created first wins.
    EXPECT_EQ(pages.FindDlgItem(IDC_PAGE_ITEM)->m_hWnd, ::GetDlgItem(a->m_hWnd, IDC_PAGE_ITEM));
    EXPECT_EQ(pages.FindDlgItem(4711), nullptr);

    // Showing a page still returns false, so the command can travel on to other handlers.
    EXPECT_FALSE(pages.OnCmdMsg(32801, CN_COMMAND, nullptr, nullptr));
    EXPECT_FALSE(pages.OnCmdMsg(32800, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(a->IsWindowVisible());
    EXPECT_FALSE(b->IsWindowVisible());
    EXPECT_FALSE(pages.OnCmdMsg(12345, CN_COMMAND, nullptr, nullptr));  // no page: untouched
    EXPECT_TRUE(a->IsWindowVisible());
    AFX_CMDHANDLERINFO info = {};
    EXPECT_FALSE(pages.OnCmdMsg(32801, CN_COMMAND, nullptr, &info));  // a query switches nothing
    EXPECT_TRUE(a->IsWindowVisible());
    pages.OnCmdMsg(32800, CN_COMMAND, nullptr, nullptr);  // shown already: still the only one
    EXPECT_TRUE(a->IsWindowVisible());
    EXPECT_FALSE(b->IsWindowVisible());

    TraceFile trace;
    // There is no template with this id. The manager still returns and registers a dialog object,
    // just without a window, so callers can use the result without a null check.
    nCmdDialog* missing = pages.CreateDialog(4242, 32802);
    EXPECT_EQ(missing->GetSafeHwnd(), nullptr);
    EXPECT_EQ(&pages.GetDialog(32802), missing);
    pages.OnCmdMsg(32802, CN_COMMAND, nullptr, nullptr);  // hides the others, shows nothing
    EXPECT_FALSE(a->IsWindowVisible());
    EXPECT_NE(trace.Text().find("Error creating dialog 4242"), std::string::npos);
    parent.DestroyWindow();
}
