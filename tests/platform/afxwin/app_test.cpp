// The application object: a test exe with its own static CWinApp, entered
// through AfxWinMain, whose InitInstance runs the tests.  Command routing to
// the application, its PreTranslateMessage in modal loops, its message
// boxes, ID_APP_EXIT and the profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afxwin_test_util.h"

namespace {

// The dialog, its owner and the application append their names here in the order a command reaches
// them. Clear it before each command whose path is compared.
std::vector<std::string> g_route;

// InitInstance runs the whole suite, so the tests execute inside a fully set up application. It
// then returns FALSE, which makes AfxWinMain skip the message loop and go to ExitInstance for the
// process exit code.
class CTestApp : public CWinApp {
public:
    // Starts as a failure, so that leaving before RUN_ALL_TESTS has returned can't look like a
    // pass.
    int m_nTestResult = 1;
    bool m_bInitRan = false;
    int m_nAppCommands = 0;
    int m_nKeyDownsSeen = 0;
    std::vector<std::pair<std::string, UINT>> m_boxes;  // text, prompt id
    // On only between SetUp and TearDown of RoutingTest, so commands of other tests leave g_route
    // alone.
    bool m_bRecordRoute = false;
    bool m_bPlainExit = false;

    BOOL InitInstance() override
    {
        m_bInitRan = true;
        ::testing::InitGoogleTest(&__argc, __argv);
        m_nTestResult = RUN_ALL_TESTS();
        return FALSE;
    }
    int ExitInstance() override
    {
        int nCode = CWinApp::ExitInstance();
        // During the tests m_nTestResult is still 1. A test that calls Run itself sets
        // m_bPlainExit to get the quit code instead.
        return m_bPlainExit ? nCode : m_nTestResult;
    }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        // A non-null pHandlerInfo is a probe that only asks who would handle the command, so it is
        // not recorded as a visit.
        if (m_bRecordRoute && nCode == CN_COMMAND && pHandlerInfo == nullptr)
            g_route.push_back("app");
        return CWinApp::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN)
            m_nKeyDownsSeen++;
        return CWinApp::PreTranslateMessage(pMsg);
    }
    // Keeps message boxes off the screen, where they would block an unattended run. The text is
    // copied into m_boxes and the caller is told that OK was pressed.
    int DoMessageBox(LPCSTR lpszPrompt, UINT, UINT nIDPrompt) override
    {
        m_boxes.emplace_back(lpszPrompt, nIDPrompt);
        return IDOK;
    }

protected:
    afx_msg void OnAppCommand() { m_nAppCommands++; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
ON_COMMAND(ID_CMD_APP, OnAppCommand)
END_MESSAGE_MAP()

CTestApp theApp;

// Records the routing stations; each handles only its own command.
class CRouteDialog : public CScriptedDialog {
public:
    explicit CRouteDialog(CWnd* pParent = NULL) : CScriptedDialog(IDD_TEST, pParent) {}
    int m_nDialogCommands = 0;

protected:
    afx_msg BOOL OnAnyCommand(UINT nID)
    {
        // Recorded before the id is checked, so a command that is passed on still shows the dialog
        // as its first station.
        g_route.push_back("dialog");
        if (nID != ID_CMD_DIALOG)
            return FALSE;  // routes on
        m_nDialogCommands++;
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

// The range has to cover the ids of the owner, the application and the unhandled command too, or
// "dialog" would be missing from their routes.
BEGIN_MESSAGE_MAP(CRouteDialog, CScriptedDialog)
ON_COMMAND_EX_RANGE(ID_CMD_DIALOG, ID_CMD_NOWHERE, OnAnyCommand)
END_MESSAGE_MAP()

class COwnerDialog : public CDialog {
public:
    COwnerDialog() : CDialog(IDD_TEST) {}
    int m_nOwnerCommands = 0;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        // Recorded here rather than in a handler, because the map below knows only ID_CMD_OWNER,
        // while commands passing through must be seen too.
        if (nCode == CN_COMMAND && pHandlerInfo == nullptr && nID >= ID_CMD_DIALOG && nID <= ID_CMD_NOWHERE)
            g_route.push_back("owner");
        return CDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }

protected:
    afx_msg void OnOwnerCommand() { m_nOwnerCommands++; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COwnerDialog, CDialog)
ON_COMMAND(ID_CMD_OWNER, OnOwnerCommand)
END_MESSAGE_MAP()

class RoutingTest : public ::testing::Test {
protected:
    // The application and g_route outlive each test, so their state is reset here. The owner is
    // created first because the dialog needs its window as parent.
    void SetUp() override
    {
        g_route.clear();
        theApp.m_bRecordRoute = true;
        theApp.m_nAppCommands = 0;
        ASSERT_TRUE(m_owner.Create(IDD_TEST));
        ASSERT_TRUE(m_dlg.Create(IDD_TEST, &m_owner));
        // Without this ownership the dialog would have no owner to route to, and the tests would
        // check nothing useful.
        ASSERT_EQ(::GetWindow(m_dlg.m_hWnd, GW_OWNER), m_owner.m_hWnd);
    }
    void TearDown() override
    {
        theApp.m_bRecordRoute = false;
        // The owned dialog goes first, since Windows destroys owned windows together with their
        // owner.
        m_dlg.DestroyWindow();
        m_owner.DestroyWindow();
    }
    // Sent, not posted, so routing has finished on return. A zero high word and a zero lParam mark
    // a menu command, not a control notification.
    void Command(UINT nID) { m_dlg.SendMessage(WM_COMMAND, nID, 0); }
    COwnerDialog m_owner;
    CRouteDialog m_dlg;
};

TEST_F(RoutingTest, CommandGoesDialogThenOwnerThenApplicationOnce)
{
    // Nobody handles this id, so it passes every station. A station visited twice would also make
    // the comparison fail.
    Command(ID_CMD_NOWHERE);
    EXPECT_EQ(g_route, (std::vector<std::string>{"dialog", "owner", "app"}));
}

TEST_F(RoutingTest, EachStationHandlesItsOwnCommand)
{
    Command(ID_CMD_DIALOG);
    EXPECT_EQ(g_route, std::vector<std::string>{"dialog"});
    EXPECT_EQ(m_dlg.m_nDialogCommands, 1);

    g_route.clear();
    Command(ID_CMD_OWNER);
    EXPECT_EQ(g_route, (std::vector<std::string>{"dialog", "owner"}));
    EXPECT_EQ(m_owner.m_nOwnerCommands, 1);

    g_route.clear();
    Command(ID_CMD_APP);
    EXPECT_EQ(g_route, (std::vector<std::string>{"dialog", "owner", "app"}));
    EXPECT_EQ(theApp.m_nAppCommands, 1);
}

TEST_F(RoutingTest, UpdateRequestsFollowTheSameRoad)
{
    CCmdUI state;
    state.m_nID = ID_APP_EXIT;
    // Only the application has a handler: the probe finds it there, and
    // nothing runs (the main window would close).
    AFX_CMDHANDLERINFO info = {nullptr, nullptr};
    EXPECT_TRUE(m_dlg.OnCmdMsg(ID_APP_EXIT, CN_COMMAND, &state, &info));
    EXPECT_EQ(info.pTarget, &theApp);
    // An EX handler answers the probe for its whole range, even for ids it
    // would hand on.
    EXPECT_TRUE(m_dlg.OnCmdMsg(ID_CMD_APP, CN_COMMAND, &state, &info));
    // The first probe left &theApp in info, so finding the dialog here proves that the second
    // probe wrote its own answer.
    EXPECT_EQ(info.pTarget, &m_dlg);
    EXPECT_EQ(theApp.m_nAppCommands, 0);
    EXPECT_TRUE(g_route.empty());
    // The dialog's range entry answers commands only. An update request for the same id finds no
    // handler.
    EXPECT_FALSE(m_dlg.OnCmdMsg(ID_CMD_NOWHERE, CN_UPDATE_COMMAND_UI, &state, nullptr));
}

TEST_F(RoutingTest, ControlNotificationsAndSystemCommandsStayInTheDialog)
{
    // The id is one the application handles, but EN_CHANGE in the high word makes it a
    // notification, so the command handler must not run.
    m_dlg.SendMessage(WM_COMMAND, MAKEWPARAM(ID_CMD_APP, EN_CHANGE), (LPARAM)::GetDlgItem(m_dlg.m_hWnd, IDC_NAME));
    EXPECT_EQ(theApp.m_nAppCommands, 0);
    EXPECT_FALSE(m_dlg.OnCmdMsg(SC_CLOSE, CN_COMMAND, nullptr, nullptr));
}

TEST(Application, RanInitInstanceThroughAfxWinMain)
{
    EXPECT_EQ(AfxGetApp(), &theApp);
    EXPECT_EQ(AfxGetThread(), &theApp);
    EXPECT_TRUE(theApp.m_bInitRan);
    EXPECT_EQ(theApp.m_hInstance, ::GetModuleHandleA(NULL));
    EXPECT_STREQ(theApp.m_pszAppName, "Window Layer Test");  // AFX_IDS_APP_TITLE
    EXPECT_STREQ(AfxGetAppName(), "Window Layer Test");
    // Depends on the file name of the test executable, so renaming the build target breaks this
    // check.
    EXPECT_STREQ(theApp.m_pszExeName, "afxwin_app_test");
}

TEST(Application, AppExitCommandClosesTheMainWindow)
{
    CScriptedDialog dlg;
    // The exit command acts on the main window, so the dialog has to play that part.
    theApp.m_pMainWnd = &dlg;
    dlg.m_script = [](CScriptedDialog& d) {
        // "Quit" of a menu: the dialog has no handler, the application does.
        d.PostMessage(WM_COMMAND, ID_APP_EXIT);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The window is gone but the dialog object still lives, so the pointer stays. The next test
    // covers the end of the object.
    EXPECT_EQ(theApp.m_pMainWnd, &dlg);
    theApp.m_pMainWnd = nullptr;
}

TEST(Application, MainWindowPointerIsClearedWithItsObject)
{
    {
        // No window is ever created here, so it is the end of the object alone that has to clear
        // the pointer.
        CDialog dlg;
        theApp.m_pMainWnd = &dlg;
        EXPECT_EQ(AfxGetMainWnd(), &dlg);
    }
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST(Application, ModalLoopOffersMessagesToTheApplicationFirst)
{
    theApp.m_nKeyDownsSeen = 0;
    CScriptedDialog dlg;
    dlg.m_script = [](CScriptedDialog& d) {
        // The keys go to the edit control, not to the dialog, so the count also shows that
        // messages for child windows are offered.
        HWND hWndEdit = ::GetDlgItem(d.m_hWnd, IDC_NAME);
        ::PostMessageA(hWndEdit, WM_KEYDOWN, 'A', 1);
        ::PostMessageA(hWndEdit, WM_KEYDOWN, VK_ESCAPE, 1);  // the dialog's navigation cancels
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Escape is counted too: the application saw it before the dialog's navigation used it to
    // cancel.
    EXPECT_EQ(theApp.m_nKeyDownsSeen, 2);
}

class CNumberDialog : public CScriptedDialog {
public:
    int m_nCount = 3;
    int m_nOKs = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_COUNT, m_nCount);
        // Must directly follow the DDX call of the same control, because a failed range check puts
        // the focus on the control exchanged last.
        DDV_MinMaxInt(pDX, m_nCount, 0, 100);
    }
    void OnOK() override
    {
        // Counted before the exchange, so refused attempts count as well.
        m_nOKs++;
        CScriptedDialog::OnOK();
    }
};

TEST(Application, BadNumberIsReportedAndKeepsTheDialogOpen)
{
    theApp.m_boxes.clear();
    CNumberDialog dlg;
    bool bStillOpen = false, bFocusOnField = false;
    int nValueAfterFailure = -1;
    // Three OKs in one run: "12x" is no integer and gives the first box, "250" is above 100 and
    // gives the second, "64" is accepted and closes the dialog. SendMessage completes each attempt
    // before the next line looks at the result.
    dlg.m_script = [&](CScriptedDialog& d) {
        d.SetDlgItemText(IDC_COUNT, "12x");
        d.SendMessage(WM_COMMAND, IDOK);
        bStillOpen = d.IsWindowVisible() != FALSE;
        bFocusOnField = ::GetFocus() == ::GetDlgItem(d.m_hWnd, IDC_COUNT);
        nValueAfterFailure = static_cast<CNumberDialog&>(d).m_nCount;
        d.SetDlgItemText(IDC_COUNT, "250");  // out of range
        d.SendMessage(WM_COMMAND, IDOK);
        d.SetDlgItemText(IDC_COUNT, "64");
        d.SendMessage(WM_COMMAND, IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(bStillOpen);
    EXPECT_TRUE(bFocusOnField);
    // The text that could not be converted left the member at its initial 3.
    EXPECT_EQ(nValueAfterFailure, 3);
    EXPECT_EQ(dlg.m_nOKs, 3);
    EXPECT_EQ(dlg.m_nCount, 64);
    ASSERT_EQ(theApp.m_boxes.size(), 2u);
    EXPECT_EQ(theApp.m_boxes[0].first, "Please enter an integer.");
    EXPECT_EQ(theApp.m_boxes[1].first, "Please enter an integer between 0 and 100.");
}

TEST(Application, MessageBoxByStringId)
{
    theApp.m_boxes.clear();
    EXPECT_EQ(AfxMessageBox(IDS_PROMPT, MB_OK), IDOK);
    // The percent signs must arrive unchanged, which shows that the prompt is not used as a format
    // string.
    AfxMessageBox("100% literal %s text");
    ASSERT_EQ(theApp.m_boxes.size(), 2u);
    EXPECT_EQ(theApp.m_boxes[0], (std::pair<std::string, UINT>("A prompt from the string table", IDS_PROMPT)));
    EXPECT_EQ(theApp.m_boxes[1].first, "100% literal %s text");
}

TEST(Application, RunEndsOnQuitWithItsCode)
{
    // Set before Run, which ends through ExitInstance. The WM_QUIT posted next is already waiting
    // when the loop starts, so Run returns at once.
    theApp.m_bPlainExit = true;
    ::PostQuitMessage(3);
    EXPECT_EQ(theApp.Run(), 3);
    // Must be reset, or the process would exit with the base class's code instead of the test
    // result.
    theApp.m_bPlainExit = false;
}

TEST(Application, ParseCommandLineReadsTheProcessArguments)
{
    class CCountingInfo : public CCommandLineInfo {
    public:
        int m_nCalls = 0;
        BOOL m_bLastSeen = FALSE;
        void ParseParam(LPCSTR, BOOL, BOOL bLast) override
        {
            m_nCalls++;
            m_bLastSeen = bLast;
        }
    } info;
    theApp.ParseCommandLine(info);
    // The program name is not a parameter, hence the minus one. InitGoogleTest was given __argc
    // itself and has already removed the flags it knows.
    EXPECT_EQ(info.m_nCalls, __argc - 1);
    // Without arguments ParseParam is not called and m_bLastSeen keeps its initial FALSE.
    if (__argc > 1) {
        EXPECT_TRUE(info.m_bLastSeen);
    }
}

TEST(Application, OleInitialisesTheThreadOnce)
{
    EXPECT_TRUE(AfxOleInit());
    EXPECT_TRUE(AfxOleInit());  // a second call is balanced at once
    // OLE is up: the clipboard needs it.
    EXPECT_EQ(::OleFlushClipboard(), S_OK);
}

TEST(Application, ProfileValuesRoundTripUnderTheRegistryKey)
{
    // Comes first because it moves the profile from an .ini file to the registry.
    theApp.SetRegistryKey(IDS_REGISTRY_KEY);
    EXPECT_STREQ(theApp.m_pszRegistryKey, "Morvantix Tests");
    EXPECT_STREQ(theApp.m_pszProfileName, "Window Layer Test");
    EXPECT_EQ(theApp.GetProfileInt("Section", "Missing", 17), 17u);
    EXPECT_TRUE(theApp.WriteProfileInt("Section", "Number", 4711));
    EXPECT_EQ(theApp.GetProfileInt("Section", "Number", 0), 4711u);
    EXPECT_TRUE(theApp.WriteProfileString("Section", "Text", "Tervalis"));
    EXPECT_STREQ(theApp.GetProfileString("Section", "Text"), "Tervalis");
    EXPECT_STREQ(theApp.GetProfileString("Section", "Nothing", "fallback"), "fallback");
    EXPECT_TRUE(theApp.WriteProfileString("Section", NULL, NULL));  // removes the section
    // The default instead of 4711 proves that the section is gone. The keys below are deleted from
    // the inside out, since RegDeleteKeyA refuses a key that has subkeys.
    EXPECT_EQ(theApp.GetProfileInt("Section", "Number", 5), 5u);
    ::RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Morvantix Tests\\Window Layer Test");
    ::RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Morvantix Tests");
}

}  // namespace

// An ordinary main that hands over to AfxWinMain; what comes back is the value of
// CTestApp::ExitInstance, so a failed test gives a nonzero exit code.
int main()
{
    return AfxWinMain(::GetModuleHandleA(NULL), NULL, ::GetCommandLineA(), SW_SHOWDEFAULT);
}
