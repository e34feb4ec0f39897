// Skinned labels: their own copy of the text, clicks, and the hover light
// while the mouse is over them.
#include <gtest/gtest.h>

#include "CSkinStatic.h"
#include "SkinManager.h"
#include "SkinTestFolder.h"
#include "SkinTestWindows.h"

namespace {

HWND g_watched = nullptr;
int g_erases = 0;

LRESULT CALLBACK CountErases(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message->hwnd == g_watched && message->message == WM_ERASEBKGND)
        ++g_erases;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class Recorder : public CWnd {
public:
    std::vector<WPARAM> commands;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The label's own notification has no window; the static control's
        // click notifications name it.
        if (message == WM_COMMAND && lParam == 0)
            commands.push_back(wParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class SkinStaticTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateEx(WS_EX_TOPMOST, AfxRegisterWndClass(0), "labels", WS_POPUP | WS_VISIBLE, 100, 100,
                                    300, 100, nullptr, nullptr));
        HWND window = CreateWindowExA(0, "Static", "first", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 20, 20, 120, 24,
                                      parent.m_hWnd, reinterpret_cast<HMENU>(77), nullptr, nullptr);
        ASSERT_TRUE(label.SubclassWindow(window));
        g_watched = window;
        g_erases = 0;
        hook = SetWindowsHookExA(WH_CALLWNDPROC, CountErases, nullptr, GetCurrentThreadId());
        // The one cursor of the display, where an earlier test may have left
        // it, away from the label, whose hover light would repaint it.
        SetCursorPos(0, 0);
        PumpSkinMessages();
    }
    void TearDown() override
    {
        UnhookWindowsHookEx(hook);
        parent.DestroyWindow();
        PumpSkinMessages();
    }
    int ErasesDuring(DWORD milliseconds)
    {
        g_erases = 0;
        PumpSkinMessagesFor(milliseconds);
        return g_erases;
    }
    // Pumps until the condition holds, for at most five seconds.
    template <class Condition>
    bool PumpUntil(Condition done)
    {
        for (DWORD start = GetTickCount(); !done(); PumpSkinMessagesFor(10))
            if (GetTickCount() - start >= 5000)
                return false;
        return true;
    }
    // Until the first paints of the new windows are over: a tenth of a
    // second without an erase, however late a loaded display sends them.
    bool Settle()
    {
        return PumpUntil([&] { return ErasesDuring(100) == 0; });
    }

    Recorder parent;
    CSkinStatic label;
    HHOOK hook = nullptr;
};

TEST_F(SkinStaticTest, SameTextDoesNotRepaintAndTextIsAnsweredFromTheCopy)
{
    ASSERT_TRUE(Settle());
    EXPECT_EQ(label.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("first")), 1);
    EXPECT_EQ(ErasesDuring(100), 0);
    EXPECT_EQ(label.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("second")), 1);
    EXPECT_GE(ErasesDuring(100), 1);
    char text[4] = "";
    EXPECT_EQ(label.SendMessage(WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)), 3);
    EXPECT_STREQ(text, "sec");
    EXPECT_STREQ(label.GetText(), "second");
}

TEST_F(SkinStaticTest, RightClickAndSpaceSendTheIdLeftClickOnlyTakesTheFocus)
{
    label.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(parent.commands.empty());
    label.SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(5, 5));
    label.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    ASSERT_EQ(parent.commands.size(), 2u);
    EXPECT_EQ(parent.commands[0], MAKEWPARAM(77, 0));
    EXPECT_EQ(parent.commands[1], MAKEWPARAM(77, 0));
}

TEST_F(SkinStaticTest, HoveringRepaintsTwentyTimesASecondUntilTheMouseLeaves)
{
    RECT r;
    GetWindowRect(label.m_hWnd, &r);
    SetCursorPos(r.left + 10, r.top + 10);
    ASSERT_TRUE(PumpUntil([&] { return label.IsHovered(); }));
    int hovered = ErasesDuring(1000);
    EXPECT_GE(hovered, 12);
    EXPECT_LE(hovered, 26);
    // The leave is noticed by the system's own polling, later on a busy
    // machine; from then on the label stays still.
    SetCursorPos(r.right + 200, r.bottom + 200);
    ASSERT_TRUE(PumpUntil([&] { return !label.IsHovered(); }));
    EXPECT_LE(ErasesDuring(300), 1);
}

}  // namespace
