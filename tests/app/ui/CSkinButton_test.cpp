// Skinned buttons on a real window under the test display: the look of each
// state read back from the screen, dragging with the button held, checks
// and radio groups.
#include <gtest/gtest.h>

#include "CSkinButton.h"
#include "SkinManager.h"
#include "SkinTestFolder.h"
#include "kstCheckBox.h"

namespace {

// The state colours of the generated "buttons" and "check" sets.
const COLORREF ButtonNormal = RGB(0x3C, 0x5A, 0x78), ButtonDown = RGB(0x1E, 0x3C, 0x5A),
               ButtonOver = RGB(0x5A, 0x78, 0xA0), ButtonDisabled = RGB(0x50, 0x50, 0x50);
const COLORREF CheckNormal = RGB(0x64, 0x64, 0x64), CheckDown = RGB(0x00, 0xA0, 0x50);

// Runs the message queue empty three times with short sleeps between, so that messages posted with
// a slight delay are still handled before a test looks at the result.
void Pump()
{
    MSG msg;
    for (int round = 0; round < 3; ++round) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    }
}

// What the window shows at a point of its client area. The window's own
// DC is read, not the screen: tests run side by side on one display.
COLORREF ClientPixel(HWND window, int x, int y)
{
    HDC dc = GetDC(window);
    COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return colour;
}

// Loads the skin once for the whole suite, since the tests only read from it, and gives each test
// a fresh parent window. Tests make buttons with Make, move the pointer and send the matching
// messages, then compare the colour from Seen with the state colours above.
class SkinButtonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        skins = new SkinManager;
        ASSERT_TRUE(skins->Init(SkinTestFolder::BuildSkinsFolder().c_str()));
        ASSERT_TRUE(skins->LoadSkin("german_pro_tv"));
    }
    static void TearDownTestSuite()
    {
        delete skins;
        skins = nullptr;
    }
    void SetUp() override
    {
        // The parent covers screen x 100 to 500 and y 100 to 300 and has no border, so its client
        // origin is also at 100, 100.
        ASSERT_TRUE(parent.CreateEx(WS_EX_TOPMOST, AfxRegisterWndClass(0), "buttons", WS_POPUP | WS_VISIBLE, 100, 100,
                                    400, 200, nullptr, nullptr));
    }
    void TearDown() override { parent.DestroyWindow(); }

    // A standard button of the style at column x of the parent, skinned.
    void Make(CSkinButton& button, DWORD style, int x, int id, int cell = 0)
    {
        HWND h = CreateWindowExA(0, "Button", "b", WS_CHILD | WS_VISIBLE | style, x, 20, 32, 32, parent.m_hWnd,
                                 reinterpret_cast<HMENU>(id), nullptr, nullptr);
        ASSERT_NE(h, nullptr);
        // Subclassing comes first, so the button already has its window when the 32 x 32 image is
        // set.
        ASSERT_TRUE(button.SubclassWindow(h));
        button.SetImage(cell, 32, 32, &skins->GetFixedSet(SkinManager::SetButtons));
    }
    // The middle in screen coordinates, as SetCursorPos wants it. A button made at x 20 covers 120
    // to 152 in both directions, which gives 136, 136.
    static POINT Centre(CWnd& window)
    {
        RECT r;
        window.GetWindowRect(&r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Forces a repaint, lets pending messages run, then reads the pixel in the middle of the 32 x
    // 32 button.
    static COLORREF Seen(CWnd& window)
    {
        window.Invalidate();
        window.UpdateWindow();
        Pump();
        return ClientPixel(window.m_hWnd, 16, 16);
    }
    // Packs a screen point as the client coordinates that mouse messages carry: 136, 136 becomes
    // 16, 16 for a button at x 20. The point is passed by value, so the caller's stays in screen
    // coordinates.
    static LPARAM ClientPoint(CWnd& window, POINT screen)
    {
        ScreenToClient(window.m_hWnd, &screen);
        return MAKELPARAM(screen.x, screen.y);
    }

    static SkinManager* skins;
    CWnd parent;
};

// Stays null until SetUpTestSuite runs, so Make can be used only from within a test.
SkinManager* SkinButtonTest::skins = nullptr;

}  // namespace

TEST_F(SkinButtonTest, EachStateShowsItsColour)
{
    CSkinButton button;
    Make(button, BS_PUSHBUTTON, 20, 100);
    EXPECT_EQ(button.GetKind(), CSkinButton::KindPush);
    POINT outside = {50, 50};  // left of and above the parent
    // Keeps a pointer left over the button by chance from giving the hover colour.
    SetCursorPos(outside.x, outside.y);
    EXPECT_EQ(Seen(button), ButtonNormal);

    POINT centre = Centre(button);
    SetCursorPos(centre.x, centre.y);
    button.SendMessage(WM_MOUSEMOVE, 0, ClientPoint(button, centre));
    EXPECT_EQ(Seen(button), ButtonOver);
    // The pointer still rests on the button here; the leave message alone ends the hover look.
    button.SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ(Seen(button), ButtonNormal);

    button.EnableWindow(FALSE);
    EXPECT_EQ(Seen(button), ButtonDisabled);
    button.EnableWindow(TRUE);
    // Sets the pushed state without the mouse, after enabling again so that the disabled colour
    // cannot hide it.
    button.SetState(TRUE);
    EXPECT_EQ(Seen(button), ButtonDown);
    button.DestroyWindow();
}

TEST_F(SkinButtonTest, DraggingOutShowsItReleasedBackInPressedAndReleasingOutsideTogglesNothing)
{
    CSkinButton box;
    Make(box, BS_AUTOCHECKBOX, 20, 101);
    ASSERT_EQ(box.GetKind(), CSkinButton::KindCheckBox);
    // 200 to the right is off the button but still over the parent, at client x 216.
    POINT centre = Centre(box), outside = {centre.x + 200, centre.y};
    SetCursorPos(centre.x, centre.y);
    box.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(box, centre));
    // The capture is what lets the button go on receiving mouse moves once the pointer has left
    // it.
    EXPECT_EQ(GetCapture(), box.m_hWnd);
    EXPECT_EQ(Seen(box), ButtonDown);

    SetCursorPos(outside.x, outside.y);
    box.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(box, outside));
    // Dragging out drops the pushed state while the button is still held, and dragging back in
    // restores it.
    EXPECT_FALSE(box.GetState() & BST_PUSHED);
    EXPECT_EQ(Seen(box), ButtonNormal);

    SetCursorPos(centre.x, centre.y);
    box.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(box, centre));
    EXPECT_TRUE(box.GetState() & BST_PUSHED);
    EXPECT_EQ(Seen(box), ButtonDown);

    SetCursorPos(outside.x, outside.y);
    box.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(box, outside));
    // Letting go outside must leave the check alone and still give up the capture.
    box.SendMessage(WM_LBUTTONUP, 0, ClientPoint(box, outside));
    EXPECT_FALSE(box.IsChecked());
    EXPECT_NE(GetCapture(), box.m_hWnd);

    // A click inside checks it, and the check shows DOWN.
    SetCursorPos(centre.x, centre.y);
    box.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(box, centre));
    box.SendMessage(WM_LBUTTONUP, 0, ClientPoint(box, centre));
    EXPECT_TRUE(box.IsChecked());
    EXPECT_EQ(box.SendMessage(BM_GETCHECK), 1);
    // With the pointer away and the button up, the DOWN colour can come only from the check.
    SetCursorPos(50, 50);
    box.SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ(Seen(box), ButtonDown);
    // This class toggles on the key press, whereas kstCheckBox below toggles on the release.
    box.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_FALSE(box.IsChecked());
    box.DestroyWindow();
}

TEST_F(SkinButtonTest, ACheckedRadioUnchecksItsGroupAndAPushButtonNeverStaysChecked)
{
    CSkinButton first, second, third, other, push;
    // WS_GROUP starts a new group: first, second and third belong together, other stands alone,
    // and the style on push closes the group of other.
    Make(first, BS_AUTORADIOBUTTON | WS_GROUP, 10, 201);
    Make(second, BS_AUTORADIOBUTTON, 50, 202);
    Make(third, BS_AUTORADIOBUTTON, 90, 203);
    Make(other, BS_AUTORADIOBUTTON | WS_GROUP, 130, 204);
    Make(push, BS_PUSHBUTTON | WS_GROUP, 170, 205);
    ASSERT_EQ(first.GetKind(), CSkinButton::KindRadio);

    // The unchecks are posted: each check is followed by the messages.
    for (CSkinButton* b : {&other, &first, &third}) {
        // The order matters: other is checked first, so the later checks next door would reveal an
        // uncheck that crossed the group border, and third comes last to clear first.
        b->SendMessage(BM_SETCHECK, 1);
        Pump();
    }
    EXPECT_FALSE(first.IsChecked());
    EXPECT_FALSE(second.IsChecked());
    EXPECT_TRUE(third.IsChecked());
    EXPECT_TRUE(other.IsChecked());  // another group

    // The space key checks a radio button, and a second time it stays checked.
    second.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    // A toggle would uncheck it here; a radio button has to keep its check.
    second.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    Pump();
    EXPECT_TRUE(second.IsChecked());
    EXPECT_FALSE(third.IsChecked());

    // Neither a direct request nor a full click leaves a check on a push button.
    push.SendMessage(BM_SETCHECK, 1);
    EXPECT_EQ(push.SendMessage(BM_GETCHECK), 0);
    POINT centre = Centre(push);
    SetCursorPos(centre.x, centre.y);
    push.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(push, centre));
    push.SendMessage(WM_LBUTTONUP, 0, ClientPoint(push, centre));
    EXPECT_FALSE(push.IsChecked());
    for (CSkinButton* b : {&first, &second, &third, &other, &push})
        b->DestroyWindow();
}

TEST_F(SkinButtonTest, TheToolTipFollowsTheWindowText)
{
    CSkinButton button;
    Make(button, BS_PUSHBUTTON, 20, 102);
    button.SetWindowText("");
    ASSERT_TRUE(button.GetToolTip().GetSafeHwnd());
    button.SetToolTipText("Play");
    TOOLINFOA tool = {};
    // The V2 size leaves out the last reserved field, so older versions of the common controls
    // accept the structure too.
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    tool.hwnd = parent.m_hWnd;
    tool.uFlags = TTF_IDISHWND;
    // With TTF_IDISHWND the tool is identified by the button's window handle together with the
    // parent's, and both must match for the text to be found.
    tool.uId = reinterpret_cast<UINT_PTR>(button.m_hWnd);
    char text[64] = {};
    tool.lpszText = text;
    button.GetToolTip().SendMessage(TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
    EXPECT_STREQ(text, "Play");
    // The new window text replaces the tip that was set explicitly before.
    button.SetWindowText("Stop");
    button.GetToolTip().SendMessage(TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
    EXPECT_STREQ(text, "Stop");
    button.DestroyWindow();
}

TEST_F(SkinButtonTest, CheckBoxTogglesOnSpaceAndClickAndShowsItsCheck)
{
    HWND h = CreateWindowExA(0, "Button", "Deinterlace", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 20, 20, 150, 24,
                             parent.m_hWnd, reinterpret_cast<HMENU>(300), nullptr, nullptr);
    // Checked while still a plain control, so the test can show that subclassing takes the state
    // over.
    SendMessageA(h, BM_SETCHECK, BST_CHECKED, 0);
    kstCheckBox box;
    ASSERT_TRUE(box.SubclassWindow(h));
    EXPECT_TRUE(box.IsChecked());  // taken over from the control
    EXPECT_STREQ(box.GetRuntimeClass()->m_lpszClassName, "kstCheckBox");
    // A null set is refused with FALSE, and a valid one can still be set afterwards.
    EXPECT_FALSE(box.SetImageSet(nullptr));
    ASSERT_TRUE(box.SetImageSet(&skins->GetFixedSet(SkinManager::SetCheck)));

    auto picture = [&box]() {
        box.Invalidate();
        box.UpdateWindow();
        Pump();
        return ClientPixel(box.m_hWnd, 8, 12);  // inside the 16 x 16 picture, centred in the 24 pixels
    };
    EXPECT_EQ(picture(), CheckDown);
    // Sent as a key release without a press before it, which is enough to toggle the box.
    box.SendMessage(WM_KEYUP, VK_SPACE, 0);
    EXPECT_FALSE(box.IsChecked());
    EXPECT_EQ(picture(), CheckNormal);
    // The point is in client coordinates and lies inside the box, so press and release together
    // count as one click.
    box.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    box.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(box.IsChecked());
    EXPECT_EQ(box.SendMessage(BM_GETCHECK), 1);
    box.SendMessage(WM_KEYUP, 'A', 0);  // other keys change nothing
    EXPECT_TRUE(box.IsChecked());
    box.DestroyWindow();
}
