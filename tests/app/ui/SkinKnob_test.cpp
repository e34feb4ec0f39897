// The round knob: values from points in both drag modes, keys with
// wrap-around, a click without a turn, and the cursor after a drag.
#include <gtest/gtest.h>

#include "CRoundSliderCtrl.h"
#include "SkinManager.h"
#include "SkinTestFolder.h"
#include "SkinTestWindows.h"

#include <commctrl.h>
#include <vector>

namespace {

// Stands in for the knob's owner and keeps the wParam of its notifications in order of arrival.
// For WM_HSCROLL the low word is the TB_ code and the high word the position.
class Recorder : public CWnd {
public:
    std::vector<WPARAM> scrolls, commands;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_HSCROLL)
            scrolls.push_back(wParam);
        else if (message == WM_COMMAND)
            commands.push_back(wParam);
        // Messages are recorded and still passed on, so the window behaves as usual.
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class KnobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateEx(WS_EX_TOPMOST, AfxRegisterWndClass(0), "knobs", WS_POPUP | WS_VISIBLE, 200, 200,
                                    200, 200, nullptr, nullptr));
        HWND window = CreateWindowExA(0, TRACKBAR_CLASSA, "", WS_CHILD | WS_VISIBLE, 20, 20, 48, 48, parent.m_hWnd,
                                      reinterpret_cast<HMENU>(55), nullptr, nullptr);
        // The trackbar exists first and the C++ object is attached to it. The control id 55
        // differs from the command id 4321, so the tests can tell which one is reported.
        ASSERT_TRUE(knob.SubclassWindow(window));
        knob.SetRange(0, 99, FALSE);
        knob.SetCommandId(4321);
        PumpSkinMessages();
    }
    void TearDown() override
    {
        // Destroys the knob's window along with the parent while both C++ objects still exist.
        parent.DestroyWindow();
        PumpSkinMessages();
    }
    Recorder parent;
    CRoundSliderCtrl knob;
};

TEST_F(KnobTest, ValueFromPointInBothDragModes)
{
    ASSERT_EQ(knob.GetCentre().x, 24);
    // Vertical drag: 200 pixels cover the range of 100, from the start.
    knob.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(24, 100));
    knob.SetPos(50);
    // From value 50 at y 100, 40 pixels up give 40 * 100 / 200 = 20, so y 60 means 70. One pixel
    // is half a step and changes nothing. The far points would give 250 and -100 and are held at
    // 99 and 0.
    struct Case {
        int y, value;
    } vertical[] = {{60, 70}, {140, 30}, {99, 50}, {-300, 99}, {400, 0}};
    knob.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(24, 100));
    for (const Case& c : vertical) {
        knob.SetPos(50);
        // The press fixes the start point and start value, so SetPos(50) has to come before it.
        knob.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(24, 100));
        knob.SetValueFromPoint(POINT{24, c.y});
        EXPECT_EQ(knob.GetPos(), c.value) << c.y;
        knob.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(24, c.y));
    }

    // Angle mode over 270 degrees: clockwise from straight up.
    knob.SetAngleDrag(true);
    knob.SetAngleRange(270);
    knob.SendMessage(WM_SIZE, 0, MAKELPARAM(48, 48));  // a later layout keeps the range
    EXPECT_EQ(knob.GetAngleRange(), 270);
    // The value is the angle * 100 / 270, cut off: 90 degrees give 33, 180 give 66 and 267 give
    // 98. The sector from 270 to 360 has no values of its own; its half up to 315 goes to the
    // maximum, the rest to the minimum.
    struct Angle {
        int x, y, value;
        const char* what;
    } angles[] = {
        {24, 4, 0, "up (dx = 0)"},
        {44, 24, 33, "right, 90 degrees"},
        {24, 44, 66, "down (dx = 0), 180"},
        {4, 25, 98, "left, about 267"},
        {7, 14, 99, "300: first half of the dead sector"},
        {17, 5, 0, "340: second half"},
    };
    for (const Angle& a : angles) {
        // Reset each time, so that a call that changes nothing can't pass on the value of the case
        // before.
        knob.SetPos(50);
        knob.SetValueFromPoint(POINT{a.x, a.y});
        EXPECT_EQ(knob.GetPos(), a.value) << a.what;
    }
    // No angle range at all: the minimum, not a division by zero.
    knob.SetAngleRange(0);
    knob.SetPos(50);
    knob.SetValueFromPoint(POINT{44, 24});
    EXPECT_EQ(knob.GetPos(), 0);
}

TEST_F(KnobTest, KeysStepWithWrapAround)
{
    knob.SetPos(99);
    knob.SendMessage(WM_KEYDOWN, VK_NEXT, 0);
    // A page is 10 and the range has 100 values: 99 + 10 = 109 wraps to 9.
    EXPECT_EQ(knob.GetPos(), 9);
    knob.SendMessage(WM_KEYDOWN, VK_LEFT, 0);
    knob.SendMessage(WM_KEYDOWN, VK_PRIOR, 0);
    // Left goes from 9 to 8, then page up to -2, which wraps to 98.
    EXPECT_EQ(knob.GetPos(), 98);
    knob.SendMessage(WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(knob.GetPos(), 98);
    knob.SendMessage(WM_KEYUP, VK_NEXT, 0);
    PumpSkinMessages();
    // Three steps and the key release. Home neither moved the knob nor sent a message.
    ASSERT_EQ(parent.scrolls.size(), 4u);
    EXPECT_EQ(parent.scrolls[0], MAKEWPARAM(TB_PAGEDOWN, 9));
    EXPECT_EQ(parent.scrolls[1], MAKEWPARAM(TB_LINEUP, 8));
    EXPECT_EQ(parent.scrolls[2], MAKEWPARAM(TB_PAGEUP, 98));
    EXPECT_EQ(LOWORD(parent.scrolls[3]), TB_ENDTRACK);
}

TEST_F(KnobTest, ClickWithoutATurnSendsTheCommandAndADragPutsTheCursorBack)
{
    knob.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(24, 24));
    knob.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(24, 24));
    PumpSkinMessages();
    EXPECT_TRUE(parent.scrolls.empty());
    ASSERT_EQ(parent.commands.size(), 1u);
    // The command id goes into the low word, and the high word is 0.
    EXPECT_EQ(parent.commands[0], MAKEWPARAM(4321, 0));

    RECT r;
    knob.GetWindowRect(&r);
    // The knob's centre in screen coordinates, as SetCursorPos needs it.
    const POINT start = {r.left + 24, r.top + 24};
    SetCursorPos(start.x, start.y);
    PumpSkinMessages();
    knob.SetPos(10);
    knob.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(24, 24));
    EXPECT_TRUE(knob.IsDragging());
    // The real cursor is moved as well as the message sent, otherwise its return to the start
    // could not be seen.
    SetCursorPos(start.x, start.y - 40);
    knob.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(24, -16));
    knob.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(24, -16));
    PumpSkinMessages();
    POINT now;
    GetCursorPos(&now);
    EXPECT_EQ(now.x, start.x);
    EXPECT_EQ(now.y, start.y);
    // From y 24 to -16 is 40 pixels up, which adds 20 to the 10 set before.
    EXPECT_EQ(knob.GetPos(), 30);
    ASSERT_EQ(parent.scrolls.size(), 2u);
    EXPECT_EQ(parent.scrolls[0], MAKEWPARAM(TB_THUMBTRACK, 30));
    EXPECT_EQ(parent.scrolls[1], MAKEWPARAM(TB_THUMBPOSITION, 30));
    // Still the one command of the earlier click: a press that turned the knob sends none.
    EXPECT_EQ(parent.commands.size(), 1u);
}

TEST(KnobFromEngine, TheEngineConfiguresAKnobThatDeletesItself)
{
    SkinManager skins;
    ASSERT_TRUE(skins.Init(SkinTestFolder::BuildSkinsFolder().c_str()));
    ASSERT_TRUE(skins.LoadSkin("german_pro_tv"));
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "engine knob", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    HWND window = CreateWindowExA(0, TRACKBAR_CLASSA, "", WS_CHILD | WS_VISIBLE, 5, 5, 30, 30, parent.m_hWnd, nullptr,
                                  nullptr, nullptr);
    // The knob object is made inside the engine, so the test has to get it back from the window
    // handle.
    skins.CreateRoundSlider(window, 0, 99, 20, 4, 225, 270, 99);
    auto* knob = dynamic_cast<CRoundSliderCtrl*>(CWnd::FromHandlePermanent(window));
    ASSERT_NE(knob, nullptr);
    RECT r;
    GetClientRect(window, &r);
    EXPECT_EQ(r.right, 48);  // the rounds picture's size
    EXPECT_EQ(knob->GetAngleRange(), 270);
    EXPECT_EQ(knob->GetZeroAngle(), 225);
    EXPECT_TRUE(knob->GetDotInside());
    EXPECT_EQ(knob->GetValueText(), CString());
    EXPECT_EQ(knob->GetRangeMax(), 99);
    parent.DestroyWindow();
    // The handle is out of the permanent map. `knob` points to an object that deletes itself with
    // its window, so it must not be used after DestroyWindow.
    EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
}

}  // namespace
