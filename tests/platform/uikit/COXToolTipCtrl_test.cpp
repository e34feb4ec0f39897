// The toolbox tooltip: tools by window, their texts, a tip shown at once at
// a point and hidden again.
#include <gtest/gtest.h>

#include "COXToolTipCtrl.h"

TEST(COXToolTipCtrl, ShowsAWindowsToolTextAtAPointAndHidesIt)
{
    INITCOMMONCONTROLSEX init = {sizeof init, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&init);
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, AfxRegisterWndClass(0), "hints", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    CButton button, other;
    ASSERT_TRUE(button.Create("Burn", WS_CHILD | WS_VISIBLE, CRect(10, 10, 80, 30), &parent, 1));
    ASSERT_TRUE(other.Create("Other", WS_CHILD | WS_VISIBLE, CRect(10, 40, 80, 60), &parent, 2));

    COXToolTipCtrl* tip = new COXToolTipCtrl;
    ASSERT_TRUE(tip->CreateEx(&parent, WS_POPUP | TTS_ALWAYSTIP, WS_EX_TOPMOST | WS_EX_TOOLWINDOW));
    EXPECT_TRUE(tip->GetExStyle() & WS_EX_TOPMOST);
    tip->SetMaxTipWidth(210);
    ASSERT_TRUE(tip->AddTool(&button, " "));
    tip->UpdateTipText("Writes the image to the disc", &button);
    CString text;
    ASSERT_TRUE(tip->GetToolText(&button, text));
    EXPECT_STREQ(text, "Writes the image to the disc");
    EXPECT_FALSE(tip->GetToolText(&other, text));

    EXPECT_FALSE(tip->ShowTipAt(&other, POINT{100, 100}));
    ASSERT_TRUE(tip->ShowTipAt(&button, POINT{100, 100}));
    EXPECT_TRUE(tip->IsWindowVisible());
    ASSERT_TRUE(tip->GetToolText(&button, text));  // the text survives the showing
    EXPECT_STREQ(text, "Writes the image to the disc");
    tip->HideTip();
    EXPECT_FALSE(tip->IsWindowVisible());
    delete tip;  // the owner's delete ends the window
    parent.DestroyWindow();
}
