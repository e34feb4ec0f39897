// Dialogs without an application object: templates, the modal loop, data
// exchange and the WM_INITDIALOG hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ModalScript.h"
#include "afxwin_test_util.h"

namespace {

// Binds one member to each kind of exchange. The initial values are what the tests expect to see
// in the controls when the dialog opens.
class CDataDialog : public CScriptedDialog {
public:
    CString m_strName = "720x576";
    int m_nCount = 25;
    int m_bFlag = 1;
    CString m_strLabel = "From the member";
    CButton m_btnReflect;

protected:
    // Serves both directions: pDX decides whether members fill the controls, as on opening, or
    // controls fill the members, as on OK.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_NAME, m_strName);
        DDX_Text(pDX, IDC_COUNT, m_nCount);
        DDX_Check(pDX, IDC_FLAG, m_bFlag);
        DDX_Text(pDX, IDC_LABEL, m_strLabel);
        // Attaches the button object to the control's window rather than copying a value.
        DDX_Control(pDX, IDC_REFLECT, m_btnReflect);
    }
};

CString ControlText(CWnd& dlg, int nID)
{
    CString text;
    dlg.GetDlgItemText(nID, text);
    return text;
}

TEST(Dialog, ModalShowsTemplateRunsInitOnceAndReturnsEndDialogCode)
{
    CScriptedDialog dlg;
    bool bVisible = false;
    CString caption;
    // The script stores what it sees, and the checks follow after DoModal, when the window no
    // longer exists.
    dlg.m_script = [&](CScriptedDialog& d) {
        bVisible = d.IsWindowVisible() != FALSE;
        d.GetWindowText(caption);
        d.EndDialog(42);
    };
    EXPECT_EQ(dlg.DoModal(), 42);
    EXPECT_TRUE(bVisible);
    EXPECT_STREQ(caption, "Window layer test");
    EXPECT_EQ(dlg.m_nInitCalls, 1);
    EXPECT_EQ(dlg.m_hWnd, (HWND)NULL);
    EXPECT_EQ(dlg.m_nIDHelp, (UINT)IDD_TEST);
}

TEST(Dialog, DataExchangeFillsControlsAndReadsThemBackOnOK)
{
    CDataDialog dlg;
    CString shownName, shownCount, shownLabel;
    // Neither checked nor unchecked, so a script that never ran would show.
    int shownFlag = -1;
    bool bBound = false;
    dlg.m_script = [&](CScriptedDialog& d) {
        shownName = ControlText(d, IDC_NAME);
        shownCount = ControlText(d, IDC_COUNT);
        shownLabel = ControlText(d, IDC_LABEL);
        shownFlag = (int)d.IsDlgButtonChecked(IDC_FLAG);
        HWND hWndReflect = ::GetDlgItem(d.m_hWnd, IDC_REFLECT);
        // Checks the binding both ways: the object holds the handle, and the handle leads back to
        // the same object.
        bBound = static_cast<CDataDialog&>(d).m_btnReflect.m_hWnd == hWndReflect &&
                 CWnd::FromHandlePermanent(hWndReflect) == &static_cast<CDataDialog&>(d).m_btnReflect;
        // The user edits the fields and presses OK.
        d.SetDlgItemText(IDC_NAME, "352x288");
        // Blanks around the number are accepted, so this is read back as -17.
        d.SetDlgItemText(IDC_COUNT, "  -17 ");
        d.CheckDlgButton(IDC_FLAG, BST_UNCHECKED);
        ::SendMessageA(::GetDlgItem(d.m_hWnd, IDOK), BM_CLICK, 0, 0);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_STREQ(shownName, "720x576");
    EXPECT_STREQ(shownCount, "25");
    EXPECT_STREQ(shownLabel, "From the member");
    EXPECT_EQ(shownFlag, 1);
    EXPECT_TRUE(bBound);
    EXPECT_STREQ(dlg.m_strName, "352x288");
    EXPECT_EQ(dlg.m_nCount, -17);
    EXPECT_EQ(dlg.m_bFlag, 0);
    // The control's object let go of the destroyed window.
    EXPECT_EQ(dlg.m_btnReflect.m_hWnd, (HWND)NULL);
}

TEST(Dialog, AnyDialogCanBeDrivenFromOutsideItsCode)
{
    // A dialog class that knows nothing of tests.
    CDataDialog dlg;
    // With no script the dialog's own timer handler does nothing, which leaves the driving to
    // ModalScript.
    dlg.m_script = nullptr;
    // Returns false as long as there is no dialog to act on. OK is posted, so the modal loop
    // handles it after the script has returned.
    ModalScript script([] {
        HWND hDlg = FindModalDialog();
        if (hDlg == NULL)
            return false;
        ::SetDlgItemTextA(hDlg, IDC_COUNT, "99");
        ::PostMessageA(hDlg, WM_COMMAND, IDOK, 0);
        return true;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(dlg.m_nCount, 99);
}

TEST(Dialog, CancelLeavesMembersAlone)
{
    CDataDialog dlg;
    dlg.m_script = [](CScriptedDialog& d) {
        d.SetDlgItemText(IDC_NAME, "changed");
        d.PostMessage(WM_COMMAND, IDCANCEL);  // Escape
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Cancelling runs no exchange back to the members, so the edited text is dropped.
    EXPECT_STREQ(dlg.m_strName, "720x576");
}

TEST(Dialog, PostedQuitEndsTheModalLoopAndStaysForTheOuterLoop)
{
    CScriptedDialog dlg;
    dlg.m_script = [](CScriptedDialog&) { ::PostQuitMessage(7); };
    EXPECT_EQ(dlg.DoModal(), -1);
    // Also removes the WM_QUIT, which would otherwise end the modal loop of the next test at once.
    EXPECT_EQ(TakeQuitMessage(), 7);
}

// A dialog built without a template and given one just before it runs has
// the template id as its help id once it opens, as a constructed one has.
TEST(Dialog, TemplateSetBeforeDoModalIsTheHelpId)
{
    class CLateTemplate : public CDialog {
    public:
        UINT m_nHelpAtInit = 0;
        INT_PTR RunTemplate(UINT nIDTemplate)
        {
            // Sets the template the way a constructor would, but after construction, so the help
            // id must be derived later, when DoModal runs.
            m_lpszTemplateName = MAKEINTRESOURCEA(LOWORD(nIDTemplate));
            return DoModal();
        }
        BOOL OnInitDialog() override
        {
            // Read before the base class call, so the help id must already be in place when
            // initialisation begins.
            m_nHelpAtInit = m_nIDHelp;
            CDialog::OnInitDialog();
            EndDialog(IDOK);
            return TRUE;
        }
    } dlg;
    EXPECT_EQ(dlg.RunTemplate(IDD_TEST), IDOK);
    EXPECT_EQ(dlg.m_nHelpAtInit, (UINT)IDD_TEST);
}

TEST(Dialog, DoModalOfAnOpenDialogFailsAndKeepsIt)
{
    CDialog dlg(IDD_TEST);
    ASSERT_TRUE(dlg.Create(IDD_TEST));
    HWND hWnd = dlg.m_hWnd;
    // The refusal must not touch the existing window: the handle is compared and tested for life
    // afterwards.
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_EQ(dlg.m_hWnd, hWnd);
    EXPECT_TRUE(::IsWindow(hWnd));
    dlg.DestroyWindow();
}

TEST(Dialog, EndDialogDuringInitSkipsTheLoop)
{
    class CEndAtInit : public CDialog {
    public:
        CEndAtInit() : CDialog(IDD_TEST) {}
        BOOL OnInitDialog() override
        {
            CDialog::OnInitDialog();
            // Called before the modal loop starts. DoModal has to notice this and return 5, since
            // nothing later would end the dialog.
            EndDialog(5);
            return TRUE;
        }
    } dlg;
    EXPECT_EQ(dlg.DoModal(), 5);
}

TEST(Dialog, MissingTemplateFailsWithoutAWindow)
{
    CDialog dlg(IDD_MISSING);
    EXPECT_EQ(dlg.DoModal(), -1);
    // The modeless path must fail the same way and leave no handle behind.
    EXPECT_FALSE(dlg.Create(IDD_MISSING));
    EXPECT_EQ(dlg.m_hWnd, (HWND)NULL);
}

TEST(Dialog, ModalDialogDisablesItsOwnerWhileItRuns)
{
    CDialog owner;
    ASSERT_TRUE(owner.Create(IDD_TEST));
    owner.ShowWindow(SW_SHOW);
    CScriptedDialog dlg(IDD_TEST, &owner);
    // Starts as true, so only a reading taken while the dialog runs can turn it to false.
    bool bOwnerEnabledDuring = true;
    HWND hWndOwnerOfDialog = NULL;
    dlg.m_script = [&](CScriptedDialog& d) {
        bOwnerEnabledDuring = owner.IsWindowEnabled() != FALSE;
        hWndOwnerOfDialog = ::GetWindow(d.m_hWnd, GW_OWNER);
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(bOwnerEnabledDuring);
    EXPECT_EQ(hWndOwnerOfDialog, owner.m_hWnd);
    // The owner has to be usable again once the modal dialog has ended.
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_TRUE(owner.DestroyWindow());
    EXPECT_EQ(owner.m_hWnd, (HWND)NULL);
}

TEST(Dialog, ModelessOkAndCancelHideWithoutEnding)
{
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_TEST));
    dlg.ShowWindow(SW_SHOW);
    // The default handler ends in EndDialog, which only hides a dialog that has no modal loop. The
    // window lives on until DestroyWindow.
    dlg.SendMessage(WM_COMMAND, IDCANCEL);
    EXPECT_TRUE(::IsWindow(dlg.m_hWnd));
    EXPECT_FALSE(dlg.IsWindowVisible());
    dlg.DestroyWindow();
}

TEST(Dialog, ChildPageIsCreatedInsideItsParent)
{
    CDialog parent;
    ASSERT_TRUE(parent.Create(IDD_TEST));
    CDialog page;
    ASSERT_TRUE(page.Create(IDD_PAGE, &parent));
    EXPECT_EQ(::GetParent(page.m_hWnd), parent.m_hWnd);
    EXPECT_TRUE(page.GetStyle() & WS_CHILD);
    // Destroying the parent takes the page with it; the page's object lets go.
    parent.DestroyWindow();
    EXPECT_EQ(page.m_hWnd, (HWND)NULL);
}

// ---- the WM_INITDIALOG hook -----------------------------------------------------------------------

struct HookRecord {
    bool bSawInit = false;
    CWnd* pAtInit = nullptr;
    UINT nHelpIdAtInit = 0;
    // After initialisation: the children with and without an object.
    std::vector<int> owned, plain;
    // Set after the first classification, so later show messages do not append the children again.
    bool bClassified = false;
};
// A hook procedure gets no user data, so the record reaches it through this global. Null turns
// recording off.
HookRecord* g_pRecord = nullptr;
HHOOK g_hHook = NULL;

// Sorts the direct children by whether a permanent object is attached; temporary wrappers count as
// plain.
void ClassifyChildren(HWND hDlg, HookRecord& record)
{
    for (HWND h = ::GetWindow(hDlg, GW_CHILD); h != NULL; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (CWnd::FromHandlePermanent(h) != nullptr)
            record.owned.push_back(::GetDlgCtrlID(h));
        else
            record.plain.push_back(::GetDlgCtrlID(h));
    }
    record.bClassified = true;
}

// A WH_CALLWNDPROC hook sees a sent message before the window procedure does. The object must
// therefore be attached before WM_INITDIALOG is delivered, or pAtInit stays null.
LRESULT CALLBACK DialogInitHook(int code, WPARAM wParam, LPARAM lParam)
{
    auto* p = reinterpret_cast<CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && g_pRecord != nullptr) {
        if (p->message == WM_INITDIALOG) {
            g_pRecord->bSawInit = true;
            g_pRecord->pAtInit = CWnd::FromHandlePermanent(p->hwnd);
            if (g_pRecord->pAtInit != nullptr)
                g_pRecord->nHelpIdAtInit = g_pRecord->pAtInit->m_nIDHelp;
        } else if (p->message == WM_SHOWWINDOW && p->wParam && g_pRecord->bSawInit && !g_pRecord->bClassified) {
            // The first show after WM_INITDIALOG is the moment to look, because by then the data
            // exchange has bound its controls.
            ClassifyChildren(p->hwnd, *g_pRecord);
        }
    }
    // Passed on in every case, so that other hooks keep working.
    return ::CallNextHookEx(g_hHook, code, wParam, lParam);
}

TEST(DialogHook, SeesInitDialogWithTheObjectAlreadyAttached)
{
    HookRecord record;
    g_pRecord = &record;
    // Limited to this thread, which is why no module handle is needed.
    g_hHook = ::SetWindowsHookExA(WH_CALLWNDPROC, DialogInitHook, NULL, ::GetCurrentThreadId());
    ASSERT_NE(g_hHook, (HHOOK)NULL);
    CDataDialog dlg;
    dlg.m_script = [](CScriptedDialog& d) { d.EndDialog(IDOK); };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ::UnhookWindowsHookEx(g_hHook);
    g_pRecord = nullptr;

    EXPECT_TRUE(record.bSawInit);
    EXPECT_EQ(record.pAtInit, &dlg);
    EXPECT_EQ(record.nHelpIdAtInit, (UINT)IDD_TEST);
    ASSERT_TRUE(record.bClassified);
    // Only the control the dialog bound (DDX_Control) has an object.
    EXPECT_EQ(record.owned, std::vector<int>{IDC_REFLECT});
    // Only membership is checked here, since the template's other controls are in the list as
    // well.
    EXPECT_NE(std::find(record.plain.begin(), record.plain.end(), IDC_PLAIN), record.plain.end());
}

TEST(DialogHook, TemporaryObjectsDoNotCountAsOwned)
{
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_TEST));
    CWnd* pTemp = dlg.GetDlgItem(IDC_PLAIN);
    ASSERT_NE(pTemp, nullptr);
    EXPECT_EQ(pTemp->m_hWnd, ::GetDlgItem(dlg.m_hWnd, IDC_PLAIN));
    // GetDlgItem returned a temporary holder, which the permanent lookup must not report.
    EXPECT_EQ(CWnd::FromHandlePermanent(pTemp->m_hWnd), nullptr);
    EXPECT_EQ(dlg.GetDlgItem(IDC_PLAIN), pTemp);  // the same holder while the window lives
    EXPECT_EQ(CWnd::FromHandle(dlg.m_hWnd), &dlg);
    dlg.DestroyWindow();
    // Drops the temporary holders once their windows are gone; pTemp must not be used after this.
    AfxTrimTempMaps();
}

}  // namespace
