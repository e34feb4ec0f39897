// The colour helpers and the self-drawn skinned slider.
#include <gtest/gtest.h>

#include "CSkinSlider.h"
#include "HsvColor.h"
#include "SkinManager.h"
#include "SkinTestFolder.h"
#include "SkinTestWindows.h"

#include <commctrl.h>

namespace {

// Hue is in degrees, saturation and value run from 0 to 255. Each pair is checked in both
// directions, which works for the grays because their hue of 0 is ignored on the way back.
TEST(HsvColor, ConversionsBothWays)
{
    struct Case {
        COLORREF rgb;
        int h, s, v;
    } cases[] = {
        {RGB(128, 128, 128), 0, 0, 128},  // gray: no saturation, hue 0
        {RGB(0, 0, 0), 0, 0, 0},         {RGB(255, 0, 0), 0, 255, 255},    {RGB(0, 255, 0), 120, 255, 255},
        {RGB(0, 0, 255), 240, 255, 255}, {RGB(255, 255, 0), 60, 255, 255}, {RGB(255, 0, 255), 300, 255, 255},
    };
    for (const Case& c : cases) {
        HsvColor hsv = RgbToHsv(c.rgb);
        EXPECT_EQ(hsv.hue, c.h) << std::hex << c.rgb;
        EXPECT_EQ(hsv.saturation, c.s) << std::hex << c.rgb;
        EXPECT_EQ(hsv.value, c.v) << std::hex << c.rgb;
        EXPECT_EQ(HsvToRgb(c.h, c.s, c.v), c.rgb) << c.h;
    }
    // Values between the primaries and a darkening clamped at black.
    EXPECT_EQ(HsvToRgb(90, 255, 255), RGB(127, 255, 0));
    EXPECT_EQ(HsvToRgb(330, 255, 255), RGB(255, 0, 127));
    EXPECT_EQ(AdjustColorValue(RGB(200, 100, 50), -50), HsvToRgb(RgbToHsv(RGB(200, 100, 50)).hue, 191, 150));
    EXPECT_EQ(AdjustColorValue(RGB(20, 20, 20), -50), RGB(0, 0, 0));
}

class SkinSliderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        skins = new SkinManager;
        ASSERT_TRUE(skins->Init(SkinTestFolder::BuildSkinsFolder().c_str()));
        ASSERT_TRUE(skins->LoadSkin("german_pro_tv"));
    }
    static void TearDownTestSuite() { delete skins; }
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "sliders", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200,
                                    nullptr, nullptr));
        skins->SkinWindow(&parent, false);
    }
    void TearDown() override
    {
        parent.DestroyWindow();
        PumpSkinMessages();
    }
    // Turns a standard trackbar into a skinned slider. The pictures belong to the manager shared
    // by the suite, so it has to outlive the sliders.
    void Make(CSkinSlider& slider, DWORD style, int x, int y, int w, int h, int low, int high)
    {
        HWND window = CreateWindowExA(0, TRACKBAR_CLASSA, "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent.m_hWnd,
                                      nullptr, nullptr, nullptr);
        ASSERT_TRUE(slider.SubclassWindow(window));
        slider.SetRange(low, high, TRUE);
        slider.SetImageSet(&skins->GetFixedSet(SkinManager::SetSlider));
    }
    // Presses and releases at the same point. Both messages are handled before this returns, so
    // the position can be read at once.
    static void Press(CWnd& slider, int x, int y)
    {
        slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }

    static SkinManager* skins;
    CWnd parent;
};

SkinManager* SkinSliderTest::skins = nullptr;

// Three pixels at each end are not part of the track, so a slider 126 long has 120 to use: x = 63
// gives (63 - 3) / 120, half the range. Points beyond the track count as its nearest end.
TEST_F(SkinSliderTest, PressesSetTheValueFromTheirPlace)
{
    CSkinSlider across, upright, offset;
    Make(across, TBS_HORZ, 10, 10, 126, 16, 0, 100);
    Make(upright, TBS_VERT, 150, 10, 16, 120, 0, 50);
    Make(offset, TBS_HORZ, 10, 40, 126, 16, 20, 40);
    struct Case {
        CSkinSlider* slider;
        int x, y, value;
    } cases[] = {
        {&across, 1, 8, 0},                           // left of the track
        {&across, 125, 8, 100},                       // right of it
        {&across, 63, 8, 50},                         // (63 - 3) / 120 of the range
        {&upright, 8, 2, 50},                         // a vertical slider has its maximum at the top
        {&upright, 8, 118, 0},  {&offset, 1, 8, 20},  // a range from 20 maps onto 20..40
        {&offset, 125, 8, 40},
    };
    for (const Case& c : cases) {
        Press(*c.slider, c.x, c.y);
        EXPECT_EQ(c.slider->GetPos(), c.value) << c.x << "," << c.y;
        // A slider still dragging after the release would go on following the mouse.
        EXPECT_FALSE(c.slider->IsDragging());
    }
    SaveWindowBmp(parent.m_hWnd, "skin_sliders");
}

TEST_F(SkinSliderTest, ThumbIsDrawnForARangeOnly)
{
    const COLORREF thumb = RGB(0xC8, 0xC8, 0xD2);
    CSkinSlider full, empty;
    Make(full, TBS_HORZ, 10, 10, 126, 16, 0, 100);
    // Low and high are equal, so there is no position to show and the thumb must be absent.
    Make(empty, TBS_HORZ, 10, 40, 126, 16, 5, 5);
    full.SetPos(50);
    PumpSkinMessages();
    int centre = full.ThumbCentre(50);
    EXPECT_EQ(WindowPixel(full.m_hWnd, centre, 8), thumb);
    int seen = 0;
    for (int x = 0; x < 126; ++x)
        seen += WindowPixel(empty.m_hWnd, x, 8) == thumb;
    EXPECT_EQ(seen, 0);
    // A track of no length gives the minimum.
    CSkinSlider narrow;
    // Six pixels minus three at each end leave a track of 0, by which a position cannot be
    // divided. The press must then yield the minimum, 3.
    Make(narrow, TBS_HORZ, 10, 70, 6, 16, 3, 9);
    Press(narrow, 4, 8);
    EXPECT_EQ(narrow.GetPos(), 3);
}

}  // namespace
