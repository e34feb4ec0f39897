// Hyperlinks: fitting to the text, colours, underline modes while hovered
// and after, and the click through a replaced shell.
#include <gtest/gtest.h>

#include "CHyperLink.h"
#include "SkinTestWindows.h"

#include <string>

namespace {

// What the last click asked to open, and the result that FakeOpen reports for it. SetUp clears the
// first but not the second, so a test that depends on the result sets it itself.
std::string g_opened;
INT_PTR g_result = 42;

// Stands in for the shell's open call: it records verb and target and starts nothing. As with
// ShellExecute, a result above 32 means success.
HINSTANCE FakeOpen(HWND, const char* verb, const char* target, const char*, const char*, int)
{
    g_opened = std::string(verb) + " " + target;
    return reinterpret_cast<HINSTANCE>(g_result);
}

// Reads the underline flag back from the font itself, so the check does not depend on what the
// link reports about its mode.
bool Underlined(HFONT font)
{
    LOGFONTA description = {};
    GetObjectA(font, sizeof description, &description);
    return description.lfUnderline != 0;
}

class HyperLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to be replaced before any click, or a test would open a real browser.
        CHyperLink::s_pfnOpen = &FakeOpen;
        g_opened.clear();
        ASSERT_TRUE(parent.CreateEx(WS_EX_TOPMOST, AfxRegisterWndClass(0), "links", WS_POPUP | WS_VISIBLE, 100, 100,
                                    400, 200, nullptr, nullptr));
    }
    void TearDown() override
    {
        parent.DestroyWindow();
        PumpSkinMessages();
    }
    // Makes a plain static control for a link to subclass. It spans x 20 to 220 in the parent and
    // is 24 high; the expected edges below follow from that.
    HWND Static(const char* text, DWORD style, int y, int id = 0)
    {
        return CreateWindowExA(0, "Static", text, WS_CHILD | WS_VISIBLE | style, 20, y, 200, 24, parent.m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    static RECT Place(HWND window)
    {
        RECT r;
        GetWindowRect(window, &r);
        // A RECT is mapped as two points, which turns the screen corners into parent coordinates.
        MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    CWnd parent;
};

TEST_F(HyperLinkTest, FittedToTheTextByAlignment)
{
    CHyperLink left, right, centre, fixed;
    ASSERT_TRUE(left.SubclassWindow(Static("a link", SS_LEFT, 10)));
    ASSERT_TRUE(right.SubclassWindow(Static("a link", SS_RIGHT, 40)));
    ASSERT_TRUE(centre.SubclassWindow(Static("a link", SS_CENTER, 70)));
    // Set before subclassing, because the other links are fitted by the time SubclassWindow
    // returns.
    fixed.SetAutoSize(false);
    ASSERT_TRUE(fixed.SubclassWindow(Static("a link", SS_LEFT, 100)));
    RECT l = Place(left.m_hWnd), r = Place(right.m_hWnd), c = Place(centre.m_hWnd), f = Place(fixed.m_hWnd);
    EXPECT_EQ(l.left, 20);
    EXPECT_LT(l.right - l.left, 200);
    EXPECT_GT(l.right - l.left, 10);
    // Each alignment keeps its own anchor while the width shrinks: left stays at 20, right at 220,
    // and the centre at (20 + 220) / 2 = 120, with 1 allowed for rounding.
    EXPECT_EQ(r.right, 220);
    EXPECT_EQ(r.right - r.left, l.right - l.left);
    EXPECT_NEAR((c.left + c.right) / 2.0, 120, 1);
    EXPECT_EQ(f.right - f.left, 200);
    EXPECT_EQ(f.bottom - f.top, 24);
}

TEST_F(HyperLinkTest, TargetAndTextFillEachOtherAndHoverColourDefaultsToHighlight)
{
    CHyperLink empty, named;
    // The target is set while there is no window yet; subclassing a control without text then
    // shows the target as its text. With neither text nor target, both stay empty.
    named.SetTarget("https://example.org/");
    ASSERT_TRUE(empty.SubclassWindow(Static("", SS_LEFT, 10)));
    ASSERT_TRUE(named.SubclassWindow(Static("", SS_LEFT, 40)));
    EXPECT_EQ(empty.GetWindowTextLength(), 0);
    EXPECT_STREQ(empty.GetTarget(), "");
    CString text;
    named.GetWindowText(text);
    EXPECT_STREQ(text, "https://example.org/");
    // A hover colour of -1 selects the system highlight colour, while the link colour is taken as
    // given.
    named.SetLinkColours(RGB(1, 2, 3), RGB(4, 5, 6), static_cast<COLORREF>(-1));
    EXPECT_EQ(named.GetHoverColour(), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(named.GetTextColour(), RGB(1, 2, 3));
}

TEST_F(HyperLinkTest, UnderlineModesWhileHoveredAndAfter)
{
    struct Case {
        int mode;
        // Mode -1 underlines only while hovered, 0 at no time, 1 both during and after.
        bool hovered, after;
    } cases[] = {{-1, true, false}, {0, false, false}, {1, true, true}};
    int y = 10;
    for (const Case& c : cases) {
        CHyperLink link;
        ASSERT_TRUE(link.SubclassWindow(Static("hover me", SS_LEFT, y)));
        y += 40;
        link.SetUnderlineMode(c.mode);
        RECT r;
        link.GetWindowRect(&r);
        // The real pointer is moved along with the sent message, so both agree that the mouse is
        // over the link.
        SetCursorPos(r.left + 3, r.top + 3);
        link.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
        EXPECT_TRUE(link.IsOver());
        EXPECT_EQ(Underlined(link.GetCurrentFont()), c.hovered) << c.mode;
        SetCursorPos(r.right + 300, r.bottom + 300);
        // No leave message is sent here: the link has to notice by itself, while messages are
        // pumped, that the pointer has gone.
        PumpSkinMessagesFor(300);
        EXPECT_FALSE(link.IsOver()) << c.mode;
        EXPECT_EQ(Underlined(link.GetCurrentFont()), c.after) << c.mode;
        link.DestroyWindow();
    }
}

TEST_F(HyperLinkTest, ClickOpensTheTargetAndOnlySuccessMarksVisited)
{
    CHyperLink link;
    link.SetTarget("https://example.org/");
    ASSERT_TRUE(link.SubclassWindow(Static("home", SS_LEFT, 10, 88)));
    // 2 is within the shell's error range, so the target is asked for but the link stays
    // unvisited; 42 then counts as success.
    g_result = 2;
    // A static control reports its click to the parent, so the test sends the notification there
    // and relies on it reaching the link.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(88, STN_CLICKED), reinterpret_cast<LPARAM>(link.m_hWnd));
    EXPECT_EQ(g_opened, "open https://example.org/");
    EXPECT_FALSE(link.IsVisited());
    g_result = 42;
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(88, STN_CLICKED), reinterpret_cast<LPARAM>(link.m_hWnd));
    EXPECT_TRUE(link.IsVisited());
    EXPECT_EQ(link.GetTextColour(), link.GetVisitedColour());
}

}  // namespace
