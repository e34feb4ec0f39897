// Update requests: UpdateDialogControls, the handler probe, menus, and
// commands that their update handler disables.
#include <gtest/gtest.h>

#include "afxwin_test_util.h"

namespace {

// A command target that counts every handler call.
class CRecordingTarget : public CCmdTarget {
public:
    int m_nWithHandler = 0;
    int m_nChecked = 0;
    int m_nUpdateUpdated = 0;
    // Expected to stay 0 in the dialog tests, because the button answers for this id before the
    // target is asked.
    int m_nUpdateSelf = 0;
    int m_nMenuCommand = 0;

protected:
    afx_msg void OnWithHandler() { m_nWithHandler++; }
    afx_msg void OnChecked() { m_nChecked++; }
    // Serves two menu ids, so a command run by mistake during a menu update shows up in one
    // counter.
    afx_msg void OnMenuCommand() { m_nMenuCommand++; }
    afx_msg void OnUpdateUpdated(CCmdUI* pCmdUI)
    {
        m_nUpdateUpdated++;
        // IDC_UPDATED has no command entry in this map, only this update handler. With disabling
        // switched off, the disabled state can therefore come only from this call.
        pCmdUI->Enable(FALSE);
    }
    // Sets the check mark but not the enabled state, which leaves that to the search for a command
    // handler. IDC_CHECKED has one, so it stays enabled.
    afx_msg void OnUpdateChecked(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
    afx_msg void OnUpdateSelf(CCmdUI*) { m_nUpdateSelf++; }
    // Registered for ID_CMD_DISABLED but disables nothing: the item ends up checked, renamed and
    // still enabled, because the map also has a command entry for the id.
    afx_msg void OnUpdateRenamed(CCmdUI* pCmdUI)
    {
        pCmdUI->SetCheck(1);
        pCmdUI->SetText("Renamed");
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRecordingTarget, CCmdTarget)
ON_COMMAND(IDC_WITH_HANDLER, OnWithHandler)
ON_COMMAND(IDC_CHECKED, OnChecked)
ON_COMMAND(ID_CMD_DIALOG, OnMenuCommand)
ON_COMMAND(ID_CMD_DISABLED, OnMenuCommand)
ON_UPDATE_COMMAND_UI(IDC_UPDATED, OnUpdateUpdated)
ON_UPDATE_COMMAND_UI(IDC_CHECKED, OnUpdateChecked)
ON_UPDATE_COMMAND_UI(IDC_SELF_UPDATED, OnUpdateSelf)
ON_UPDATE_COMMAND_UI(ID_CMD_DISABLED, OnUpdateRenamed)
END_MESSAGE_MAP()

// A button that answers its own update requests.
class CSelfUpdatingButton : public CButton {
public:
    int m_nUpdates = 0;

protected:
    afx_msg void OnUpdateSelf(CCmdUI* pCmdUI)
    {
        m_nUpdates++;
        // The target's handler for the same id changes nothing, so a disabled button shows that
        // this one answered.
        pCmdUI->Enable(FALSE);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSelfUpdatingButton, CButton)
ON_UPDATE_COMMAND_UI_REFLECT(OnUpdateSelf)
END_MESSAGE_MAP()

class CUpdateDialog : public CDialog {
public:
    CUpdateDialog() : CDialog(IDD_TEST) {}
    CSelfUpdatingButton m_btnSelf;
    int m_nOwnUpdates = 0;

protected:
    // CDialog runs the data exchange while it handles WM_INITDIALOG, so m_btnSelf is attached to
    // its window by the time Create returns. Without this line the reflected update entry would
    // have no object to run on.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_SELF_UPDATED, m_btnSelf); }
    // The dialog's own map claims IDC_PLAIN before any target is asked.
    afx_msg void OnUpdatePlain(CCmdUI*) { m_nOwnUpdates++; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CUpdateDialog, CDialog)
ON_UPDATE_COMMAND_UI(IDC_PLAIN, OnUpdatePlain)
END_MESSAGE_MAP()

bool Enabled(CWnd& dlg, int nID)
{
    // An id that the dialog does not contain gives a null handle, which reads as disabled.
    return ::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, nID)) != FALSE;
}

class UpdateDialogControlsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dlg.Create(IDD_TEST)); }
    void TearDown() override { m_dlg.DestroyWindow(); }
    CUpdateDialog m_dlg;
    CRecordingTarget m_target;
};

TEST_F(UpdateDialogControlsTest, DisablingOffChangesNothingButRunsTheUpdateHandlers)
{
    m_dlg.UpdateDialogControls(&m_target, FALSE);
    // IDC_NO_HANDLER has no entry in the target and IDC_WITH_HANDLER only a command entry, so no
    // handler touches the state of either.
    EXPECT_TRUE(Enabled(m_dlg, IDC_NO_HANDLER));
    EXPECT_TRUE(Enabled(m_dlg, IDC_WITH_HANDLER));
    EXPECT_FALSE(Enabled(m_dlg, IDC_UPDATED));  // its handler disabled it
    EXPECT_EQ(m_target.m_nUpdateUpdated, 1);
    EXPECT_EQ(m_target.m_nWithHandler, 0);
}

TEST_F(UpdateDialogControlsTest, DisablingOnDisablesPushButtonsWithoutAHandlerOnly)
{
    m_dlg.UpdateDialogControls(&m_target, TRUE);
    EXPECT_FALSE(Enabled(m_dlg, IDC_NO_HANDLER));
    EXPECT_TRUE(Enabled(m_dlg, IDC_WITH_HANDLER));
    // The probe asked for the handler but ran nothing.
    EXPECT_EQ(m_target.m_nWithHandler, 0);
    EXPECT_EQ(m_target.m_nChecked, 0);
    // Not push buttons: never disabled for want of a handler.
    EXPECT_TRUE(Enabled(m_dlg, IDC_AUTO_CHECK));
    EXPECT_TRUE(Enabled(m_dlg, IDC_NAME));
    EXPECT_TRUE(Enabled(m_dlg, IDC_LABEL));
    // A handler that changed the state decides it.
    EXPECT_FALSE(Enabled(m_dlg, IDC_UPDATED));
    // A handler that only checks leaves the enabled state to the probe.
    EXPECT_TRUE(Enabled(m_dlg, IDC_CHECKED));
    // The check mark set through CCmdUI has reached the real control.
    EXPECT_EQ(m_dlg.IsDlgButtonChecked(IDC_CHECKED), (UINT)BST_CHECKED);
    // OK and Cancel have no handler in this target.
    EXPECT_FALSE(Enabled(m_dlg, IDOK));
}

TEST_F(UpdateDialogControlsTest, TheControlAndTheDialogAnswerBeforeTheTarget)
{
    m_dlg.UpdateDialogControls(&m_target, TRUE);
    // Both the button and the target have an update entry for IDC_SELF_UPDATED. One call here and
    // none in the target show that the search stopped at the button.
    EXPECT_EQ(m_dlg.m_btnSelf.m_nUpdates, 1);
    EXPECT_FALSE(Enabled(m_dlg, IDC_SELF_UPDATED));
    EXPECT_EQ(m_target.m_nUpdateSelf, 0);
    EXPECT_EQ(m_dlg.m_nOwnUpdates, 1);
}

TEST_F(UpdateDialogControlsTest, TheDialogAsItsOwnTargetKeepsOkAndCancel)
{
    m_dlg.UpdateDialogControls(&m_dlg, TRUE);
    // CDialog's own map handles IDOK and IDCANCEL, so the probe finds a handler for both. With
    // m_target in place of the dialog, OK is disabled.
    EXPECT_TRUE(Enabled(m_dlg, IDOK));
    EXPECT_TRUE(Enabled(m_dlg, IDCANCEL));
    EXPECT_FALSE(Enabled(m_dlg, IDC_NO_HANDLER));
}

// A page whose dialog could not be created has no window: walking its
// children must not reach the desktop's top-level windows instead.
TEST(WindowlessWalk, TouchesNoTopLevelWindow)
{
    // A bait window: asking Windows for the first child of a null parent yields top-level windows
    // such as this one.
    HWND hWndTop = ::CreateWindowExA(0, "STATIC", "untouched", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    ASSERT_NE(hWndTop, (HWND)NULL);
    ::SetWindowLongPtrA(hWndTop, GWLP_ID, IDC_UPDATED);
    // For a popup window the menu argument of CreateWindowEx is a real menu, not an id, so the id
    // is written afterwards. It is the one whose update handler disables, so a stray walk would
    // leave a trace.
    ASSERT_EQ(::GetDlgCtrlID(hWndTop), IDC_UPDATED);

    CUpdateDialog page;  // never created
    CRecordingTarget target;
    // TRUE is the stricter choice, since a stray walk could then also disable windows for want of
    // a handler.
    page.UpdateDialogControls(&target, TRUE);
    EXPECT_EQ(target.m_nUpdateUpdated, 0);
    EXPECT_TRUE(::IsWindowEnabled(hWndTop));

    EXPECT_EQ(page.GetDescendantWindow(IDC_UPDATED), nullptr);

    // WM_SETTEXT leaves a mark on a window it reaches, so the bait's text tells whether the
    // message strayed.
    page.SendMessageToDescendants(WM_SETTEXT, 0, (LPARAM) "changed", TRUE);
    char text[32] = "";
    ::GetWindowTextA(hWndTop, text, sizeof text);
    EXPECT_STREQ(text, "untouched");
    ::DestroyWindow(hWndTop);
}

TEST(HandlerProbe, AnswersWithoutRunningTheHandler)
{
    CRecordingTarget target;
    // Passing this structure turns OnCmdMsg into a question: it fills in the target and the map
    // entry and returns TRUE without calling the handler.
    AFX_CMDHANDLERINFO info = {nullptr, nullptr};
    EXPECT_TRUE(target.OnCmdMsg(IDC_WITH_HANDLER, CN_COMMAND, nullptr, &info));
    EXPECT_EQ(info.pTarget, &target);
    EXPECT_NE(info.pEntry, nullptr);
    EXPECT_EQ(target.m_nWithHandler, 0);
    // The structure still holds the earlier answer, so only the return value is looked at here.
    EXPECT_FALSE(target.OnCmdMsg(IDC_NO_HANDLER, CN_COMMAND, nullptr, &info));
    // Only the real call runs it.
    EXPECT_TRUE(target.OnCmdMsg(IDC_WITH_HANDLER, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(target.m_nWithHandler, 1);
}

class CPassOn : public CCmdTarget {
public:
    int m_nCalls = 0;

protected:
    afx_msg void OnUpdate(CCmdUI* pCmdUI)
    {
        m_nCalls++;
        // Tells the routing that this handler looked at the request but did not settle it, so
        // another target may still be asked.
        pCmdUI->ContinueRouting();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPassOn, CCmdTarget)
ON_UPDATE_COMMAND_UI(ID_CMD_APP, OnUpdate)
END_MESSAGE_MAP()

TEST(HandlerProbe, ContinueRoutingReportsTheUpdateUnhandled)
{
    CPassOn target;
    CCmdUI state;
    // For an update request the extra argument is the CCmdUI passed to the handler. No menu or
    // dialog walk fills it in here, so the test sets the id itself.
    state.m_nID = ID_CMD_APP;
    EXPECT_FALSE(target.OnCmdMsg(ID_CMD_APP, CN_UPDATE_COMMAND_UI, &state, nullptr));
    // The handler did run, so the FALSE above comes from ContinueRouting and not from a missing
    // map entry.
    EXPECT_EQ(target.m_nCalls, 1);
}

// ---- menus --------------------------------------------------------------------------------

TEST(MenuUpdate, DisablesUnhandledItemsBelowSystemIdsAndLeavesPopups)
{
    CRecordingTarget target;
    CMenu popup, sub;
    ASSERT_TRUE(popup.CreatePopupMenu());
    ASSERT_TRUE(sub.CreatePopupMenu());
    sub.AppendMenu(MF_STRING, ID_CMD_NOWHERE, "Sub item");
    popup.AppendMenu(MF_STRING, ID_CMD_DIALOG, "Handled");
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING, ID_CMD_NOWHERE, "Unhandled");
    // SC_CLOSE is 0xF060, in the range of system commands from 0xF000 up. It has no handler in the
    // target either, yet it has to stay enabled.
    popup.AppendMenu(MF_STRING, SC_CLOSE, "System");
    // Detach hands the submenu to the popup. Destroying a menu destroys its submenus, so a handle
    // left in sub would have two owners.
    popup.AppendMenu(MF_POPUP, (UINT_PTR)sub.Detach(), "Submenu");
    popup.AppendMenu(MF_STRING, ID_CMD_DISABLED, "Original");

    AfxUpdateMenuPopupUI(&popup, &target);

    // Positions count the separator: 0 Handled, 1 separator, 2 Unhandled, 3 System, 4 Submenu, 5
    // Original. For a submenu the low byte of the state holds the flags and the high byte the item
    // count, so testing single flags works there too.
    auto state = [&](UINT nPos) { return popup.GetMenuState(nPos, MF_BYPOSITION); };
    EXPECT_FALSE(state(0) & MF_GRAYED);
    EXPECT_TRUE(state(2) & MF_GRAYED);
    EXPECT_FALSE(state(3) & MF_GRAYED);
    EXPECT_FALSE(state(4) & MF_GRAYED);
    EXPECT_FALSE(state(5) & MF_GRAYED);
    EXPECT_TRUE(state(5) & MF_CHECKED);
    CString text;
    popup.GetMenuString(5, text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Renamed");
    EXPECT_EQ(target.m_nMenuCommand, 0);
    // The submenu's own items are updated when it opens, not now.
    CMenu* pSub = popup.GetSubMenu(4);
    ASSERT_NE(pSub, nullptr);
    // The same id was greyed at position 2 of the outer menu, so an enabled item here shows that
    // the submenu was not walked.
    EXPECT_FALSE(pSub->GetMenuState(0, MF_BYPOSITION) & MF_GRAYED);
}

// A menu or accelerator command is dropped while its update handler reports
// it disabled; a control's notification is not checked.
class CGuardedWnd : public CDialog {
public:
    CGuardedWnd() : CDialog(IDD_TEST) {}
    // Read by the update handler at each request, so a test can change the answer between two
    // commands.
    BOOL m_bEnabled = FALSE;
    int m_nRuns = 0;

protected:
    afx_msg void OnGuarded() { m_nRuns++; }
    afx_msg void OnUpdateGuarded(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bEnabled); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CGuardedWnd, CDialog)
ON_COMMAND(ID_CMD_DISABLED, OnGuarded)
ON_UPDATE_COMMAND_UI(ID_CMD_DISABLED, OnUpdateGuarded)
ON_BN_CLICKED(IDC_WITH_HANDLER, OnGuarded)
ON_UPDATE_COMMAND_UI(IDC_WITH_HANDLER, OnUpdateGuarded)
END_MESSAGE_MAP()

TEST(MenuUpdate, DisabledMenuCommandIsNotRun)
{
    CGuardedWnd wnd;
    ASSERT_TRUE(wnd.Create(IDD_TEST));
    // A zero high word and a null lParam are what Windows sends for a menu choice. An accelerator
    // has 1 in the high word.
    wnd.SendMessage(WM_COMMAND, ID_CMD_DISABLED, 0);
    EXPECT_EQ(wnd.m_nRuns, 0);
    wnd.m_bEnabled = TRUE;
    wnd.SendMessage(WM_COMMAND, ID_CMD_DISABLED, 0);
    EXPECT_EQ(wnd.m_nRuns, 1);
    wnd.m_bEnabled = FALSE;
    HWND hWndButton = ::GetDlgItem(wnd.m_hWnd, IDC_WITH_HANDLER);
    // BN_CLICKED is 0 as well, so only the non-null lParam tells this from a menu command. The
    // update handler would report the id disabled, yet the count goes from 1 to 2.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_WITH_HANDLER, BN_CLICKED), (LPARAM)hWndButton);
    EXPECT_EQ(wnd.m_nRuns, 2);
    wnd.DestroyWindow();
}

// ---- a dialog that hands every command to a separate target -------------------------

class CSwitchTarget : public CCmdTarget {
public:
    BOOL m_bOn = FALSE;
    int m_nToggles = 0;
    CWnd* m_pSender = nullptr;  // the control the command came from

protected:
    // An ON_COMMAND_EX handler returns a BOOL: TRUE ends the routing, FALSE would let the search
    // go on.
    afx_msg BOOL OnToggle(UINT)
    {
        m_nToggles++;
        m_bOn = !m_bOn;
        return TRUE;
    }
    afx_msg void OnUpdateFollower(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bOn); }
    afx_msg void OnUpdateCheck(CCmdUI* pCmdUI)
    {
        pCmdUI->SetCheck(m_bOn ? 1 : 0);
        pCmdUI->Enable(TRUE);
    }
    DECLARE_MESSAGE_MAP()

public:
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        // Picks out real commands: CN_COMMAND leaves out update requests and a null pHandlerInfo
        // leaves out probes. The cast relies on the caller passing a CCmdUI as the extra argument,
        // as CForwardingDialog does.
        if (nID == IDC_WITH_HANDLER && nCode == CN_COMMAND && pHandlerInfo == nullptr && pExtra != nullptr)
            m_pSender = static_cast<CCmdUI*>(pExtra)->m_pOther;
        return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
};

BEGIN_MESSAGE_MAP(CSwitchTarget, CCmdTarget)
ON_COMMAND_EX(IDC_WITH_HANDLER, OnToggle)
ON_UPDATE_COMMAND_UI(IDC_UPDATED, OnUpdateFollower)
ON_UPDATE_COMMAND_UI(IDC_CHECKED, OnUpdateCheck)
END_MESSAGE_MAP()

class CForwardingDialog : public CDialog {
public:
    // The pointer is borrowed, so the target has to outlive the dialog. The test declares the
    // target first, which destroys it last.
    explicit CForwardingDialog(CCmdTarget* pTarget) : CDialog(IDD_TEST), m_pTarget(pTarget) {}

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        // OK and Cancel keep CDialog's own handlers. Forwarded, they would be reported as handled
        // without closing the dialog.
        if (nID == IDOK || nID == IDCANCEL)
            return CDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        // Lives only for this call, so the target may copy m_pOther out of it but must not keep
        // its address.
        CCmdUI sender;
        // A plain command brings no extra argument, so its sender is looked up here. Update
        // requests and calls with their own data pass through unchanged.
        if (pExtra == nullptr && nCode != CN_UPDATE_COMMAND_UI) {
            sender.m_nID = nID;
            sender.m_pOther = GetDlgItem((int)nID);
            pExtra = &sender;
        }
        // The target's answer is dropped and TRUE returned below, so a forwarded command counts as
        // handled even if the target has no entry for it.
        m_pTarget->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        // A real command may have changed the target, so the controls are refreshed at once.
        // CN_UPDATE_COMMAND_UI is -1 as an int and fails the first test; without that, the
        // requests sent by this refresh would start another one without end.
        if (nCode >= 0 && nCode <= 0x8000 && pHandlerInfo == nullptr)
            UpdateDialogControls(m_pTarget, FALSE);
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The base goes first, so the dialog is set up before its controls are updated. Its result
        // is passed on unchanged.
        LRESULT lResult = CDialog::WindowProc(message, wParam, lParam);
        if (message == WM_INITDIALOG) {
            // This pass goes through the override above, so OK and Cancel are put to CDialog and
            // the other ids to the target. The next pass asks the target directly.
            UpdateDialogControls(this, FALSE);
            UpdateDialogControls(m_pTarget, FALSE);
        }
        return lResult;
    }

private:
    CCmdTarget* m_pTarget;
};

TEST(CommandDialog, CommandsGoToTheTargetAndTheControlsFollowIt)
{
    CSwitchTarget target;
    CForwardingDialog dlg(&target);
    ASSERT_TRUE(dlg.Create(IDD_TEST));
    // Opened with the target's state.
    EXPECT_FALSE(Enabled(dlg, IDC_UPDATED));
    // m_bOn starts as FALSE and the updates ran inside Create, so both controls already show that
    // state before any command.
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECKED), (UINT)BST_UNCHECKED);

    HWND hWndButton = ::GetDlgItem(dlg.m_hWnd, IDC_WITH_HANDLER);
    ::SendMessageA(hWndButton, BM_CLICK, 0, 0);
    // One click runs the whole chain before SendMessage returns: the button notifies the dialog,
    // the dialog forwards to the target, OnToggle turns m_bOn to TRUE, and the refresh enables
    // IDC_UPDATED and checks IDC_CHECKED.
    EXPECT_EQ(target.m_nToggles, 1);
    ASSERT_NE(target.m_pSender, nullptr);
    EXPECT_EQ(target.m_pSender->m_hWnd, hWndButton);
    EXPECT_TRUE(Enabled(dlg, IDC_UPDATED));
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECKED), (UINT)BST_CHECKED);

    ::SendMessageA(hWndButton, BM_CLICK, 0, 0);
    EXPECT_EQ(target.m_nToggles, 2);
    EXPECT_FALSE(Enabled(dlg, IDC_UPDATED));
    dlg.DestroyWindow();
}

}  // namespace
