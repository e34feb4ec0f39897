// CWnd objects and handles: creation, subclassing, destruction; GDI holders;
// the command-line split; the file dialog's result walk.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "afxwin_test_util.h"

namespace {

// ---- creation ---------------------------------------------------------------------------------

class CProbeWnd : public CWnd {
public:
    // Messages in order of arrival, including those sent while CreateEx is still running.
    std::vector<UINT> m_messages;
    int m_nCreates = 0;
    // A non-zero value is returned from OnCreate without calling the base; -1 makes Windows
    // abandon the creation.
    int m_nCreateResult = 0;
    bool m_bPostNcDestroy = false;
    // The permanent map's answer at the first message. It shows that the handle was linked to the
    // object before any message arrived, not after CreateEx returned.
    CWnd* m_pAtFirstMessage = nullptr;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // An empty list marks the first message, so this test has to come before the push_back.
        if (m_messages.empty())
            m_pAtFirstMessage = FromHandlePermanent(m_hWnd);
        // Recorded before the base runs, so messages sent during its processing are listed after
        // the one that caused them.
        m_messages.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct)
    {
        m_nCreates++;
        if (m_nCreateResult != 0)
            return m_nCreateResult;
        return CWnd::OnCreate(lpCreateStruct);
    }
    // Adds 1 to its argument, so 41 must come back as 42: both the argument and the result have to
    // make it through the map.
    afx_msg LRESULT OnGraphEvent(WPARAM wParam, LPARAM) { return (LRESULT)wParam + 1; }
    // Only sets a flag, so an object on the test's stack can still be examined after its window
    // has gone.
    void PostNcDestroy() override { m_bPostNcDestroy = true; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeWnd, CWnd)
ON_WM_CREATE()
ON_MESSAGE(2008, OnGraphEvent)
END_MESSAGE_MAP()

bool Saw(const std::vector<UINT>& messages, UINT message)
{
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

TEST(WindowCreation, TheObjectSeesTheWindowsFirstMessage)
{
    CProbeWnd wnd;
    LPCSTR lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(NULL, (LPCSTR)IDC_ARROW));
    // EXPECT_EQ on two C string pointers compares addresses. Registering the same style and cursor
    // again must therefore give the very same stored name, not just an equal one.
    EXPECT_EQ(AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(NULL, (LPCSTR)IDC_ARROW)), lpszClass);
    ASSERT_TRUE(wnd.CreateEx(0, lpszClass, "probe", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, NULL, NULL));
    ASSERT_FALSE(wnd.m_messages.empty());
    EXPECT_EQ(wnd.m_pAtFirstMessage, &wnd);
    EXPECT_TRUE(Saw(wnd.m_messages, WM_NCCREATE));
    EXPECT_EQ(wnd.m_nCreates, 1);
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
    CString text;
    wnd.GetWindowText(text);
    EXPECT_STREQ(text, "probe");
    // An object holds one window at a time. The second call is refused while m_hWnd is set, and
    // the first window remains for the checks below.
    EXPECT_FALSE(wnd.CreateEx(0, lpszClass, "again", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, NULL, NULL));

    // Saved because destruction clears m_hWnd, while the old value is needed to look in the map.
    HWND hWnd = wnd.m_hWnd;
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_TRUE(wnd.m_bPostNcDestroy);
    EXPECT_EQ(wnd.m_hWnd, (HWND)NULL);
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
    EXPECT_TRUE(Saw(wnd.m_messages, WM_NCDESTROY));
}

TEST(WindowCreation, SystemClassWindowRoutesItsMessagesToTheObject)
{
    // A hidden top-level "Static" window, as event windows are made.
    CProbeWnd wnd;
    // The system registered this class with its own window procedure, so messages reach the object
    // only because CreateEx also hooks the new window.
    ASSERT_TRUE(wnd.CreateEx(0, "Static", "events", 0, 5, 5, 30, 40, NULL, NULL));
    EXPECT_EQ(wnd.SendMessage(2008, 41), 42);
    ASSERT_NE(wnd.SetTimer(0, 1), (UINT_PTR)0);
    DWORD dwStart = ::GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives
    // 0x20, which is 32 ms. After about two seconds the loop gives up and the check below fails.
    while (!Saw(wnd.m_messages, WM_TIMER) && ::GetTickCount() - dwStart < 2000) {
        ::MsgWaitForMultipleObjects(0, NULL, FALSE, 20, QS_ALLINPUT);
        // The wait only sleeps until input or 20 ms have passed. WM_TIMER reaches the object when
        // it is taken from the queue and dispatched here.
        PumpMessages();
    }
    EXPECT_TRUE(Saw(wnd.m_messages, WM_TIMER));
    wnd.DestroyWindow();
}

TEST(WindowCreation, FailedCreateLeavesTheObjectEmpty)
{
    CProbeWnd wnd;
    // Answering WM_CREATE with -1 makes Windows destroy the half-made window and return a null
    // handle.
    wnd.m_nCreateResult = -1;
    EXPECT_FALSE(wnd.CreateEx(0, AfxRegisterWndClass(0), "fails", WS_POPUP, 0, 0, 10, 10, NULL, NULL));
    EXPECT_EQ(wnd.m_nCreates, 1);
    EXPECT_EQ(wnd.m_hWnd, (HWND)NULL);
    // A window that fails in WM_CREATE still goes through its destruction messages, so
    // PostNcDestroy runs here too. An object that deletes itself there is already gone when
    // CreateEx returns FALSE.
    EXPECT_TRUE(wnd.m_bPostNcDestroy);
}

class CSelfDeleting : public CWnd {
public:
    explicit CSelfDeleting(bool* pbDeleted) : m_pbDeleted(pbDeleted) {}
    // Writes through the caller's pointer, so the flag has to outlive the object.
    ~CSelfDeleting() override { *m_pbDeleted = true; }

protected:
    // Requires an object made with new, and nothing may touch its members after this call.
    void PostNcDestroy() override { delete this; }
    bool* m_pbDeleted;
};

TEST(WindowCreation, ObjectMayDeleteItselfAfterNcDestroy)
{
    bool bDeleted = false;
    // The test does not delete this object; PostNcDestroy does.
    auto* pWnd = new CSelfDeleting(&bDeleted);
    ASSERT_TRUE(pWnd->CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 10, 10, NULL, NULL));
    // Copied now, because pWnd points to a deleted object once the window has gone.
    HWND hWnd = pWnd->m_hWnd;
    ::DestroyWindow(hWnd);  // from outside: the object goes with its window
    EXPECT_TRUE(bDeleted);
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
}

TEST(WindowCreation, DestroyingTheObjectDestroysTheWindowItCreated)
{
    HWND hWnd;
    {
        // Leaves the block with its window still open, so the destructor has to destroy it. An
        // object that only subclassed a window gives it back instead, as
        // DestroyingTheObjectGivesTheWindowBack checks.
        CWnd wnd;
        ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 10, 10, NULL, NULL));
        hWnd = wnd.m_hWnd;
    }
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
}

// ---- subclassing ------------------------------------------------------------------------------

class CProbeButton : public CButton {
public:
    int m_nPreSubclass = 0;
    HWND m_hWndAtPreSubclass = NULL;

protected:
    // Notes the handle as well as the call, since an override may use the window only if m_hWnd is
    // already set by then.
    void PreSubclassWindow() override
    {
        m_nPreSubclass++;
        m_hWndAtPreSubclass = m_hWnd;
    }
    // A plain button answers this message with 0, so 77 can only come from this map.
    afx_msg LRESULT OnPing(WPARAM, LPARAM) { return 77; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeButton, CButton)
ON_MESSAGE(WM_APP + 1, OnPing)
END_MESSAGE_MAP()

class SubclassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 100, 100, NULL, NULL));
        // Made with plain Win32 calls, so it starts with no object attached. For a child window
        // the menu argument carries the control id, and the double cast widens the int to pointer
        // size first.
        m_hWndButton = ::CreateWindowExA(0, "Button", "raw", WS_CHILD | BS_PUSHBUTTON, 0, 0, 50, 20, m_parent.m_hWnd,
                                         (HMENU)(UINT_PTR)IDC_WITH_HANDLER, NULL, NULL);
        ASSERT_NE(m_hWndButton, (HWND)NULL);
        // Read before any subclassing, so tests can check that the very same procedure is put
        // back.
        m_pfnOriginal = ::GetWindowLongPtrA(m_hWndButton, GWLP_WNDPROC);
    }
    // Destroying the parent destroys the child button with it.
    void TearDown() override { m_parent.DestroyWindow(); }
    CWnd m_parent;
    HWND m_hWndButton = NULL;
    LONG_PTR m_pfnOriginal = 0;
};

TEST_F(SubclassTest, SubclassedControlReachesTheMapAndKeepsItsOwnBehaviour)
{
    CProbeButton button;
    ASSERT_TRUE(button.SubclassDlgItem(IDC_WITH_HANDLER, &m_parent));
    EXPECT_EQ(button.m_nPreSubclass, 1);
    EXPECT_EQ(button.m_hWndAtPreSubclass, m_hWndButton);
    EXPECT_EQ(::SendMessageA(m_hWndButton, WM_APP + 1, 0, 0), 77);
    button.SetCheck(BST_CHECKED);  // the button's own processing still runs
    CString text;
    button.GetWindowText(text);
    EXPECT_STREQ(text, "raw");

    // Again with the same object: nothing changes.
    EXPECT_TRUE(button.SubclassWindow(m_hWndButton));
    // Still 1, so the repeated call succeeded without running the hook again.
    EXPECT_EQ(button.m_nPreSubclass, 1);
    // Another object cannot take the window.
    CProbeButton other;
    EXPECT_FALSE(other.SubclassWindow(m_hWndButton));
    EXPECT_EQ(CWnd::FromHandlePermanent(m_hWndButton), &button);

    // Giving up the window has to undo three things, checked in turn below: the window procedure,
    // the map entry and the answer to WM_APP + 1.
    EXPECT_EQ(button.UnsubclassWindow(), m_hWndButton);
    EXPECT_EQ(::GetWindowLongPtrA(m_hWndButton, GWLP_WNDPROC), m_pfnOriginal);
    EXPECT_EQ(CWnd::FromHandlePermanent(m_hWndButton), nullptr);
    EXPECT_EQ(::SendMessageA(m_hWndButton, WM_APP + 1, 0, 0), 0);
}

TEST_F(SubclassTest, DestroyingTheObjectGivesTheWindowBack)
{
    {
        CProbeButton button;
        ASSERT_TRUE(button.SubclassWindow(m_hWndButton));
    }
    // The object did not create this window, so its destructor may only unhook it, not destroy it.
    EXPECT_TRUE(::IsWindow(m_hWndButton));
    EXPECT_EQ(::GetWindowLongPtrA(m_hWndButton, GWLP_WNDPROC), m_pfnOriginal);
    EXPECT_EQ(::SendMessageA(m_hWndButton, WM_APP + 1, 0, 0), 0);
}

// Plays the part of other code that subclasses the button after the library has. It answers WM_APP
// + 2 itself with 5 and passes the rest to the procedure it replaced, which the test keeps in a
// window property.
LRESULT CALLBACK OuterSubclass(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC previous = (WNDPROC)::GetPropA(hWnd, "TestOuter");
    if (message == WM_APP + 2)
        return 5;
    return ::CallWindowProcA(previous, hWnd, message, wParam, lParam);
}

TEST_F(SubclassTest, ObjectGoingAwayUnderAForeignSubclassKeepsTheChainWorking)
{
    // On the heap, so the test can choose the moment it goes: after the other procedure has been
    // put on top.
    auto* pButton = new CProbeButton;
    ASSERT_TRUE(pButton->SubclassWindow(m_hWndButton));
    // Someone else subclasses on top (as the skin engine does).
    LONG_PTR ours = ::SetWindowLongPtrA(m_hWndButton, GWLP_WNDPROC, (LONG_PTR)OuterSubclass);
    ::SetPropA(m_hWndButton, "TestOuter", (HANDLE)ours);
    // The window's current procedure is now OuterSubclass. Writing the button's original procedure
    // back would cut OuterSubclass out, and the 5 expected next would be lost. OuterSubclass also
    // still calls the library's procedure, which has to keep passing messages down without an
    // object.
    delete pButton;
    EXPECT_EQ(::SendMessageA(m_hWndButton, WM_APP + 2, 0, 0), 5);
    // The message map is gone; the button's own window procedure still
    // answers below.
    EXPECT_EQ(::SendMessageA(m_hWndButton, WM_APP + 1, 0, 0), 0);
    char text[16] = {};
    ::GetWindowTextA(m_hWndButton, text, sizeof text);
    EXPECT_STREQ(text, "raw");
    ::RemovePropA(m_hWndButton, "TestOuter");
}

TEST_F(SubclassTest, NewObjectUnderAForeignSubclassIsCalledOnce)
{
    auto* pFirst = new CProbeButton;
    ASSERT_TRUE(pFirst->SubclassWindow(m_hWndButton));
    LONG_PTR ours = ::SetWindowLongPtrA(m_hWndButton, GWLP_WNDPROC, (LONG_PTR)OuterSubclass);
    ::SetPropA(m_hWndButton, "TestOuter", (HANDLE)ours);
    delete pFirst;
    // A second object takes the window while the foreign subclass stays on
    // top: its map answers, and the button's own processing still follows.
    CProbeButton second;
    // OuterSubclass already leads down to the library's procedure. Putting that procedure on top
    // again would place it in the chain twice, so the window procedure is expected to stay as it
    // is.
    ASSERT_TRUE(second.SubclassWindow(m_hWndButton));
    EXPECT_EQ(::GetWindowLongPtrA(m_hWndButton, GWLP_WNDPROC), (LONG_PTR)OuterSubclass);
    // OuterSubclass passes this message down, the library finds the second object for the window,
    // and OnPing answers.
    EXPECT_EQ(::SendMessageA(m_hWndButton, WM_APP + 1, 0, 0), 77);
    EXPECT_EQ(::SendMessageA(m_hWndButton, WM_APP + 2, 0, 0), 5);
    // The new text is stored only if the chain ends at the button's own procedure and does not
    // lead back to its start.
    second.SetWindowText("renamed");
    char text[16] = {};
    ::GetWindowTextA(m_hWndButton, text, sizeof text);
    EXPECT_STREQ(text, "renamed");
    // OuterSubclass is still on top, so this has to release the object without changing the top of
    // the chain.
    second.UnsubclassWindow();
    EXPECT_EQ(::SendMessageA(m_hWndButton, WM_APP + 1, 0, 0), 0);
    ::RemovePropA(m_hWndButton, "TestOuter");
}

TEST_F(SubclassTest, AttachWithoutSubclassingAndDetach)
{
    CWnd wnd;
    // Attach only links the handle to the object. The window procedure stays as it was, so
    // messages sent to the button do not pass through this object.
    ASSERT_TRUE(wnd.Attach(m_hWndButton));
    EXPECT_EQ(CWnd::FromHandle(m_hWndButton), &wnd);
    EXPECT_EQ(::GetWindowLongPtrA(m_hWndButton, GWLP_WNDPROC), m_pfnOriginal);
    // Empties the object before it goes out of scope, so its destructor finds no window to act on.
    EXPECT_EQ(wnd.Detach(), m_hWndButton);
    EXPECT_EQ(CWnd::FromHandlePermanent(m_hWndButton), nullptr);
    EXPECT_TRUE(::IsWindow(m_hWndButton));
}

TEST(TempObjects, LiveAsLongAsTheirWindow)
{
    HWND hWnd = ::CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    // No object was attached to this window, so the library makes a temporary one. It belongs to
    // the library, and the caller must not delete it.
    CWnd* pTemp = CWnd::FromHandle(hWnd);
    ASSERT_NE(pTemp, nullptr);
    AfxTrimTempMaps();
    EXPECT_EQ(CWnd::FromHandle(hWnd), pTemp);  // still there: the window lives
    // A temporary object is found by FromHandle but not by the permanent lookup, which knows only
    // objects attached by the program.
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
    ::DestroyWindow(hWnd);
    // With the window gone, the temporary object may go as well, so pTemp is not used from here
    // on.
    AfxTrimTempMaps();
    EXPECT_EQ(CWnd::FromHandle(NULL), nullptr);
}

// ---- GDI holders ---------------------------------------------------------------------------------

TEST(Gdi, OwnedObjectsAreDeletedAndDetachedOnesKept)
{
    HGDIOBJ hKept, hDeleted;
    {
        CBrush kept(RGB(1, 2, 3));
        CBrush deleted(RGB(4, 5, 6));
        hKept = kept.m_hObject;
        hDeleted = deleted.m_hObject;
        EXPECT_EQ(CGdiObject::FromHandle(hKept), &kept);
        // After Detach the holder is empty and its destructor deletes nothing. The handle now
        // belongs to the test, which deletes it at the end.
        EXPECT_EQ(kept.Detach(), hKept);
    }
    EXPECT_EQ(::GetObjectType(hKept), (DWORD)OBJ_BRUSH);
    // GetObjectType returns 0 for a handle that no longer names a GDI object.
    EXPECT_EQ(::GetObjectType(hDeleted), 0u);
    // A temporary holder never deletes.
    CGdiObject* pTemp = CGdiObject::FromHandle(hKept);
    EXPECT_EQ(pTemp->m_hObject, hKept);
    // Drops the temporary holder; the brush has to survive that.
    AfxTrimTempMaps();
    EXPECT_EQ(::GetObjectType(hKept), (DWORD)OBJ_BRUSH);
    ::DeleteObject(hKept);
}

TEST(Gdi, SystemObjectsHaveAnyNumberOfHoldersAndOutliveThem)
{
    HGDIOBJ hFont = ::GetStockObject(DEFAULT_GUI_FONT);
    HBRUSH hFace = ::GetSysColorBrush(COLOR_BTNFACE);
    {
        // Stock and system colour objects belong to Windows, so several holders may carry the same
        // handle at once.
        CFont first, second;
        EXPECT_TRUE(first.CreateStockObject(DEFAULT_GUI_FONT));
        EXPECT_TRUE(second.CreateStockObject(DEFAULT_GUI_FONT));
        EXPECT_EQ(second.m_hObject, hFont);
        CBrush face, again;
        EXPECT_TRUE(face.CreateSysColorBrush(COLOR_BTNFACE));
        EXPECT_TRUE(again.CreateSysColorBrush(COLOR_BTNFACE));
        EXPECT_EQ((HBRUSH)again, hFace);
        // For a system brush this only empties the holder. The checks after the block show that
        // the brush itself is still there.
        EXPECT_TRUE(again.DeleteObject());
        EXPECT_EQ(again.m_hObject, nullptr);
        // A brush the program made keeps its single owner.
        CBrush own(RGB(7, 8, 9));
        CBrush other;
        // The handle already has a holder. If a second one took it, both destructors would delete
        // the same brush.
        EXPECT_FALSE(other.Attach(own.m_hObject));
    }
    EXPECT_EQ(::GetObjectType(hFont), (DWORD)OBJ_FONT);
    EXPECT_EQ(::GetObjectType(hFace), (DWORD)OBJ_BRUSH);
    LOGFONTA lf = {};
    EXPECT_NE(::GetObjectA(hFont, sizeof lf, &lf), 0);
}

TEST(Gdi, MemoryDCDrawsAndSelectsBack)
{
    // Serves only as a pattern for the colour format; the test draws nothing on the screen.
    CClientDC screen(CWnd::GetDesktopWindow());
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(&screen));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 8, 8));
    CBitmap* pOld = dc.SelectObject(&bitmap);
    ASSERT_NE(pOld, nullptr);
    dc.FillSolidRect(CRect(0, 0, 8, 8), RGB(0, 0, 255));
    // The first colour goes to the top and left edges, the second to the bottom and right, each
    // one pixel wide. So 0,0 is red, 7,7 is green, and 4,4 keeps the blue of the fill.
    dc.Draw3dRect(0, 0, 8, 8, RGB(255, 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(7, 7), RGB(0, 255, 0));
    EXPECT_EQ(dc.GetPixel(4, 4), RGB(0, 0, 255));
    // The old bitmap goes back first because bitmap is destroyed before dc, and GDI does not
    // delete a bitmap that is still selected. The call returns the CBitmap itself, found by its
    // handle.
    EXPECT_EQ(dc.SelectObject(pOld), &bitmap);
    BITMAP info;
    EXPECT_EQ(bitmap.GetBitmap(&info), (int)sizeof info);
    EXPECT_EQ(info.bmWidth, 8);

    CRgn rgn;
    ASSERT_TRUE(rgn.CreateRectRgn(0, 0, 4, 4));
    EXPECT_TRUE(rgn.PtInRegion(1, 1));
    EXPECT_FALSE(rgn.PtInRegion(5, 5));
    CFont font;
    // The size is in tenths of a point, so 90 means 9 points. The height is stored as a negative
    // number, which in a LOGFONT means character height, not cell height.
    ASSERT_TRUE(font.CreatePointFont(90, "Arial"));
    LOGFONTA lf;
    EXPECT_GT(font.GetLogFont(&lf), 0);
    EXPECT_LT(lf.lfHeight, 0);
}

// ---- command line ----------------------------------------------------------------------------------

class CRecordingInfo : public CCommandLineInfo {
public:
    typedef std::tuple<std::string, bool, bool> Call;  // text, flag, last
    std::vector<Call> m_calls;
    // Records the call and then hands it on, since the base class is what fills in the file name
    // and the shell command.
    void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast) override
    {
        m_calls.emplace_back(pszParam, bFlag != FALSE, bLast != FALSE);
        CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
    }
};

struct CommandLineCase {
    // The arguments alone, without the program name in front.
    std::vector<const char*> args;
    std::vector<CRecordingInfo::Call> calls;
    const char* file;  // the base class's file name
    CCommandLineInfo::ShellCommand command;
};

TEST(CommandLine, SplitsFlagsFromTheFileArgument)
{
    // In the second row "movie.mpg" has no switch sign, so it is reported as text and not last,
    // while "/DVD" loses its slash, keeps its capitals and is reported as a flag and last. With
    // "a.mpg" and "b.mpg" both are reported, but the file name stays the first one. A lone "/"
    // gives an empty flag.
    const CommandLineCase cases[] = {
        {{"/dvd", "movie.mpg"},
         {{"dvd", true, false}, {"movie.mpg", false, true}},
         "movie.mpg",
         CCommandLineInfo::FileOpen},
        {{"movie.mpg", "/DVD"},
         {{"movie.mpg", false, false}, {"DVD", true, true}},
         "movie.mpg",
         CCommandLineInfo::FileOpen},
        {{"/DVD", "movie.mpg"},
         {{"DVD", true, false}, {"movie.mpg", false, true}},
         "movie.mpg",
         CCommandLineInfo::FileOpen},
        {{"a.mpg", "b.mpg"}, {{"a.mpg", false, false}, {"b.mpg", false, true}}, "a.mpg", CCommandLineInfo::FileOpen},
        {{"/?", "movie.mpg"},
         {{"?", true, false}, {"movie.mpg", false, true}},
         "movie.mpg",
         CCommandLineInfo::FileOpen},
        {{"-DVD", "/SVCD", "x.mpg"},
         {{"DVD", true, false}, {"SVCD", true, false}, {"x.mpg", false, true}},
         "x.mpg",
         CCommandLineInfo::FileOpen},
        {{"-help"}, {{"help", true, true}}, "", CCommandLineInfo::FileNew},
        {{"/"}, {{"", true, true}}, "", CCommandLineInfo::FileNew},
        {{"x"}, {{"x", false, true}}, "x", CCommandLineInfo::FileOpen},
        {{"C:\\My Videos\\a b.mpg"},
         {{"C:\\My Videos\\a b.mpg", false, true}},
         "C:\\My Videos\\a b.mpg",
         CCommandLineInfo::FileOpen},
        {{"/p", "doc.txt"}, {{"p", true, false}, {"doc.txt", false, true}}, "doc.txt", CCommandLineInfo::FilePrint},
        {{}, {}, "", CCommandLineInfo::FileNew},
    };
    for (const auto& c : cases) {
        CRecordingInfo info;
        // In the last row the count is 0 and data() may be null, so the parser must not read the
        // array and reports no parameter.
        AfxParseCommandLine(info, (int)c.args.size(), c.args.data());
        // Used only in the failure messages, to show which row went wrong.
        std::string joined;
        for (const char* a : c.args)
            joined += std::string(a) + " ";
        EXPECT_EQ(info.m_calls, c.calls) << joined;
        EXPECT_STREQ(info.m_strFileName, c.file) << joined;
        EXPECT_EQ(info.m_nShellCommand, c.command) << joined;
    }
}

// ---- file dialog results --------------------------------------------------------------------------

TEST(FileDialog, SelectionBufferGivesEveryChosenFile)
{
    struct Case {
        // A single choice is one full path. A multiple choice is the folder followed by the bare
        // names, each ended by a null, with an empty string closing the list.
        std::string buffer;
        BOOL bMulti;
        std::vector<std::string> files;
    };
    // The explicit lengths keep the embedded nulls, at which the plain string constructor would
    // stop. In the second row the folder takes 9 bytes with its null, each name 6, and the closing
    // null 1: 22 in all. The row with 14 ends right after "a.mpg", so the X characters must not
    // appear. "C:\\" already ends in a backslash, and the joined path must not get a second one.
    const Case cases[] = {
        {std::string("C:\\Video\\a.mpg\0\0", 16), TRUE, {"C:\\Video\\a.mpg"}},
        {std::string("C:\\Video\0a.mpg\0b.vob\0\0", 22), TRUE, {"C:\\Video\\a.mpg", "C:\\Video\\b.vob"}},
        {std::string("C:\\\0a.mpg\0\0", 11), TRUE, {"C:\\a.mpg"}},
        {std::string("C:\\Video\0a.mpg\0b.vob\0\0", 22), FALSE, {"C:\\Video"}},
        // Not terminated within its size: read up to the size only.
        {std::string("C:\\Video\0a.mpgXXXX", 14), TRUE, {"C:\\Video\\a.mpg"}},
        {std::string("\0\0", 2), TRUE, {}},
    };
    for (const auto& c : cases) {
        std::vector<CString> files = CFileDialog::ParseSelection(c.buffer.data(), (DWORD)c.buffer.size(), c.bMulti);
        std::vector<std::string> got;
        for (const CString& f : files)
            got.emplace_back(f);
        EXPECT_EQ(got, c.files);
    }
}

}  // namespace

namespace {

// The temporary folder, without its final backslash.
CString TempFolder()
{
    char folder[MAX_PATH];
    ::GetTempPathA(MAX_PATH, folder);
    CString path = folder;
    // Callers add the separator themselves, so one left here would double it and the path
    // comparisons would fail.
    path.TrimRight('\\');
    return path;
}

// Acts as the user of a file dialog: types a name and confirms, or cancels.
bool g_bCancelFileDialog = false;
// Read by the hook while the dialog is open, so both globals have to be set before DoModal.
const char* g_pszTypedName = "picked";
// Puts the name into both cmb13 and edt1, because the file name field may be a combo box or a
// plain edit control.
UINT_PTR CALLBACK FileDialogUser(HWND hWndChild, UINT message, WPARAM, LPARAM lParam)
{
    // The message is tested first because lParam points to an OFNOTIFYA only for WM_NOTIFY.
    // CDN_INITDONE arrives once the dialog has arranged its controls, so the name field can be
    // filled.
    if (message != WM_NOTIFY || reinterpret_cast<OFNOTIFYA*>(lParam)->hdr.code != CDN_INITDONE)
        return 0;
    // The hook receives a child window of the file dialog, so the commands have to go to its
    // parent.
    HWND hWndDialog = ::GetParent(hWndChild);
    // Cancel and OK are posted, not sent, so the dialog finishes starting up before it is told to
    // close.
    if (g_bCancelFileDialog) {
        ::PostMessageA(hWndDialog, WM_COMMAND, IDCANCEL, 0);
        return 0;
    }
    ::SendMessageA(hWndDialog, CDM_SETCONTROLTEXT, cmb13, (LPARAM)g_pszTypedName);
    ::SendMessageA(hWndDialog, CDM_SETCONTROLTEXT, edt1, (LPARAM)g_pszTypedName);
    ::PostMessageA(hWndDialog, WM_COMMAND, IDOK, 0);
    return 0;
}

TEST(FileDialog, SaveDialogAddsTheDefaultExtensionAndCancelGivesNothing)
{
    CString start = TempFolder();

    CFileDialog dlg(FALSE, "txt", NULL, OFN_OVERWRITEPROMPT, "Text files|*.txt|All files|*||");
    dlg.m_ofn.Flags |= OFN_ENABLEHOOK;
    dlg.m_ofn.lpfnHook = FileDialogUser;
    // The structure keeps only a pointer to the text, so start has to stay alive and unchanged
    // until the last DoModal.
    dlg.m_ofn.lpstrInitialDir = start;
    g_bCancelFileDialog = false;
    g_pszTypedName = "picked";
    ASSERT_EQ(dlg.DoModal(), IDOK);
    CString path = dlg.GetPathName();
    // The typed name has no extension, so ".txt" comes from the default given to the constructor.
    EXPECT_STREQ(dlg.GetFileName(), "picked.txt");
    EXPECT_STREQ(dlg.GetFileExt(), "txt");
    EXPECT_STREQ(dlg.GetFileTitle(), "picked");
    EXPECT_EQ(path.CompareNoCase(start + "\\picked.txt"), 0) << (LPCSTR)path;
    POSITION pos = dlg.GetStartPosition();
    // The call moves pos on to the next file. With one file chosen, pos is NULL after the first
    // call.
    EXPECT_STREQ(dlg.GetNextPathName(pos), path);
    EXPECT_EQ(pos, (POSITION)NULL);

    g_bCancelFileDialog = true;
    // The same object is used again, so a cancelled run must also hide the path left from the
    // confirmed one.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.GetStartPosition(), (POSITION)NULL);
}

TEST(FileDialog, OpenDialogWalksAMultipleSelection)
{
    CString start = TempFolder();
    const char* names[] = {"mvx_afx_a.mpg", "mvx_afx_b.mpg"};
    for (const char* name : names) {
        // The dialog is opened with OFN_FILEMUSTEXIST, so the files have to exist before their
        // names are typed. Empty ones are enough.
        HANDLE h = ::CreateFileA(start + "\\" + name, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        ::CloseHandle(h);
    }
    // A caller's own large buffer, as multiple selections need.
    std::vector<char> buffer(24000, '\0');
    CFileDialog dlg(TRUE, NULL, NULL, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, "Video files|*.mpg|All files|*||");
    // The structure borrows this memory, so the vector must not be resized or destroyed while the
    // dialog uses it.
    dlg.m_ofn.lpstrFile = buffer.data();
    dlg.m_ofn.nMaxFile = (DWORD)buffer.size();
    dlg.m_ofn.Flags |= OFN_ENABLEHOOK;
    dlg.m_ofn.lpfnHook = FileDialogUser;
    dlg.m_ofn.lpstrInitialDir = start;
    g_bCancelFileDialog = false;
    // Each name is in quotes with a space between them, the form in which the dialog accepts
    // several names at once.
    g_pszTypedName = "\"mvx_afx_a.mpg\" \"mvx_afx_b.mpg\"";
    ASSERT_EQ(dlg.DoModal(), IDOK);
    std::vector<std::string> got;
    // The loop has no step of its own, because GetNextPathName moves pos on and sets it to NULL
    // after the last file.
    for (POSITION pos = dlg.GetStartPosition(); pos != NULL;)
        got.emplace_back(dlg.GetNextPathName(pos));
    // Fatal on purpose, since the loop below reads got[0] and got[1].
    ASSERT_EQ(got.size(), 2u);
    for (size_t i = 0; i < 2; i++) {
        // Each result is matched to the name at the same index, so the order is checked too, while
        // differences in letter case are allowed.
        EXPECT_EQ(CString(got[i].c_str()).CompareNoCase(start + "\\" + names[i]), 0) << got[i];
        ::DeleteFileA(start + "\\" + names[i]);
    }
}

}  // namespace
