// Skinned panels over the generated "tabs" set: zone commands, the popup of
// an opener, slider steps and jumps, auto-repeat, the command-UI refresh
// and the engine's panel creation.
#include <gtest/gtest.h>

#include "CSkinPanel.h"
#include "NullSkinManager.h"
#include "SkinControlMaps.h"
#include "SkinManager.h"
#include "SkinTestFolder.h"
#include "SkinTestWindows.h"
#include "iAlphaZoneCombobox.h"

#include <vector>

namespace {

// Zones of the generated "tabs" set.
enum { ZonePush = 10, ZoneOpener = 20, ZoneAnchor = 21, ZoneSlider = 30, ZoneRepeat = 40, ZoneProgress = 50 };
// Each command is its zone number plus 2000. The two ranges do not overlap, so a test would notice
// a zone id sent in place of a command.
enum { CmdPush = 2010, CmdOpener = 2020, CmdSlider = 2030, CmdRepeat = 2040, CmdProgress = 2050 };

// One WM_COMMAND as the parent received it. The high word depends on the kind of item: 0 for a
// plain button, 1 for the opener, the current value for a slider.
struct Sent {
    UINT command;
    UINT high;
    DWORD time;
};

// Stands in for the window that owns a panel and notes the commands sent to it, in order of
// arrival.
class Recorder : public CWnd {
public:
    std::vector<Sent> sent;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Commands from a control carry its window in lParam, while those of menus and
        // accelerators have 0 there and are left out. The message still goes on to the base class.
        if (message == WM_COMMAND && lParam)
            sent.push_back(Sent{LOWORD(wParam), HIWORD(wParam), GetTickCount()});
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A popup that opens nothing: it counts the toggles and keeps the last place it was given.
class Popup : public iAlphaZoneCombobox {
public:
    int GetCurSel() override { return -1; }
    int Toggle() override
    {
        ++toggles;
        return 1058;
    }
    // The RECT is used as plain storage here: right holds the width and bottom the height, not
    // edges.
    void MoveTo(int x, int y, int width, int height) override { place = RECT{x, y, width, height}; }
    int toggles = 0;
    RECT place = {};
};

// A command target whose update handlers disable, check and name items and
// set the progress and slider values through the panel.
class Target : public CCmdTarget {
public:
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override
    {
        // Only real update requests are served. A filled info pointer asks merely who would handle
        // the command, so it must not trigger the handler.
        if (code != CN_UPDATE_COMMAND_UI || !extra || info)
            return FALSE;
        auto* ui = static_cast<CCmdUI*>(extra);
        switch (id) {
        case CmdPush:
            ui->Enable(FALSE);
            return TRUE;
        case CmdOpener:
            ui->SetCheck(1);
            return TRUE;
        case CmdRepeat:
            ui->SetText("hello");
            return TRUE;
        case CmdProgress:
            // Progress and slider values reach the panel as window messages to m_pOther, with the
            // value in wParam, and not through CCmdUI, which has no call for them. The test reads
            // them back from the items as 40 and 70.
            ui->m_pOther->SendMessage(0x402, 40);
            return TRUE;
        case CmdSlider:
            ui->m_pOther->SendMessage(0x405, 70);
            return TRUE;
        default:
            return FALSE;
        }
    }
};

// The skin manager is shared by the whole suite, while the windows, the panel and the recorder are
// new for each test. A test that altered the shared image set would therefore affect those after
// it.
class SkinPanelTest : public ::testing::Test {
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
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "panels", WS_POPUP | WS_VISIBLE, 100, 100, 300, 120,
                                    nullptr, nullptr));
        skins->SkinWindow(&parent, false);
        // The window starts at 10 by 10 pixels, so its later size must come from the picture. Its
        // id, 3000, is the one by which the update request in a later test names the panel.
        window = CreateWindowExA(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, 20, 30, 10, 10, parent.m_hWnd,
                                 reinterpret_cast<HMENU>(3000), nullptr, nullptr);
        // CreatePanel hands out the interface; the tests need the concrete class to look at items
        // and zones.
        panel = static_cast<CSkinPanel*>(skins->CreatePanel(window, "tabs"));
        ASSERT_NE(panel, nullptr);
        panel->AddItem(ZonePush, CmdPush, iSkinPanel::KindButton, 0, 0);
        panel->AddPopupItem(ZoneOpener, CmdOpener, &popup, ZoneAnchor);
        panel->AddItem(ZoneSlider, CmdSlider, iSkinPanel::KindSlider, 0, 0);
        // The last argument is the repeat period in milliseconds. With 0, as for the other items,
        // a button sends when it is released.
        panel->AddItem(ZoneRepeat, CmdRepeat, iSkinPanel::KindButton, 0, 200);
        panel->AddItem(ZoneProgress, CmdProgress, iSkinPanel::KindProgress, 0, 0);
        PumpSkinMessages();
    }
    void TearDown() override
    {
        // Destroying the parent takes the panel's window with it. The popup, to which the panel
        // was given a pointer, is a member of the fixture and still exists at that time.
        parent.DestroyWindow();
        PumpSkinMessages();
    }
    const SkinZone& Zone(int id) { return panel->GetImageSet()->GetZone(id); }
    // The message is sent, not posted, so the panel has handled it and the recorder has its
    // command when this returns. The coordinates are relative to the panel, and the real mouse
    // pointer is not involved.
    void Button(UINT message, int x, int y) { SendMessageA(window, message, 0, MAKELPARAM(x, y)); }
    void Click(int x, int y, bool right = false)
    {
        Button(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, x, y);
        Button(right ? WM_RBUTTONUP : WM_LBUTTONUP, x, y);
    }
    POINT Centre(int zone)
    {
        return POINT{(Zone(zone).left + Zone(zone).right) / 2, (Zone(zone).top + Zone(zone).bottom) / 2};
    }

    static SkinManager* skins;
    Recorder parent;
    HWND window = nullptr;
    CSkinPanel* panel = nullptr;
    Popup popup;
};

SkinManager* SkinPanelTest::skins = nullptr;

// The opener sends 1 in the high word although the popup's Toggle returned another number, so that
// return value is not passed on to the parent.
TEST_F(SkinPanelTest, PanelTakesThePictureSizeAndZonesSendTheirCommands)
{
    RECT r;
    GetClientRect(window, &r);
    EXPECT_EQ(r.right, 330);
    EXPECT_EQ(r.bottom, 40);
    POINT push = Centre(ZonePush), opener = Centre(ZoneOpener);
    Click(push.x, push.y);
    Click(opener.x, opener.y);
    ASSERT_EQ(parent.sent.size(), 2u);
    EXPECT_EQ(parent.sent[0].command, static_cast<UINT>(CmdPush));
    EXPECT_EQ(parent.sent[0].high, 0u);
    EXPECT_EQ(parent.sent[1].command, static_cast<UINT>(CmdOpener));
    EXPECT_EQ(parent.sent[1].high, 1u);
    // The popup opens below the anchor zone, as wide as up to the opener's
    // right edge.
    POINT corner = {Zone(ZoneAnchor).left, Zone(ZoneAnchor).bottom + 1};
    // The popup is placed in screen coordinates, while zones are relative to the panel.
    ClientToScreen(window, &corner);
    EXPECT_EQ(popup.toggles, 1);
    EXPECT_EQ(popup.place.left, corner.x);
    EXPECT_EQ(popup.place.top, corner.y);
    EXPECT_EQ(popup.place.right, Zone(ZoneOpener).right - Zone(ZoneAnchor).left);
    EXPECT_EQ(popup.place.bottom, 39);
    SaveWindowBmp(parent.m_hWnd, "skin_panel");
}

// The first release lands on another zone, the second outside the panel, which is 330 by 40
// pixels. Neither may send the command of the pressed or of the other zone, and the panel must not
// keep a zone pressed afterwards.
TEST_F(SkinPanelTest, ReleasingOutsideThePressedZoneSendsNothing)
{
    POINT push = Centre(ZonePush), opener = Centre(ZoneOpener);
    Button(WM_LBUTTONDOWN, push.x, push.y);
    Button(WM_LBUTTONUP, opener.x, opener.y);
    Button(WM_LBUTTONDOWN, push.x, push.y);
    Button(WM_LBUTTONUP, 500, 500);
    EXPECT_TRUE(parent.sent.empty());
    EXPECT_EQ(panel->GetPressedZone(), 0u);
}

// The track keeps 8 pixels free at each end, so z.left + 8 is the place of value 0 and a track is
// 16 pixels shorter than its zone.
TEST_F(SkinPanelTest, SliderStepsTowardsALeftClickAndJumpsToARightClick)
{
    SkinPanelItem* slider = panel->GetItem(ZoneSlider);
    slider->value = 100;
    const SkinZone& z = Zone(ZoneSlider);
    std::vector<int> values;
    // Ten steps of 10 lead from 100 to 0, so twelve rounds are enough, and the limit ends the loop
    // even if the value gets stuck.
    for (int i = 0; i < 12 && (values.empty() || values.back() != 0); ++i) {
        Click(z.left + 8, 10);
        values.push_back(slider->value);
    }
    // Steps of 10 until the thumb is within reach, then onto the point.
    ASSERT_GE(values.size(), 3u);
    EXPECT_EQ(values[0], 90);
    EXPECT_EQ(values[1], 80);
    EXPECT_EQ(values.back(), 0);
    ASSERT_FALSE(parent.sent.empty());
    EXPECT_EQ(parent.sent.back().command, static_cast<UINT>(CmdSlider));
    EXPECT_EQ(parent.sent.back().high, 0u);

    // Right button: straight to the place, (x - l - 8) * 100 / (r - l - 16).
    int x = z.left + 8 + 63;
    Click(x, 10, true);
    EXPECT_EQ(slider->value, 63 * 100 / (z.right - z.left - 16));
    EXPECT_EQ(parent.sent.back().high, static_cast<UINT>(slider->value));
    // Points within 8 pixels of the ends change nothing.
    int kept = slider->value;
    // Three pixels from the right edge is inside the end margin, so the click counts as neither a
    // step nor the maximum.
    Click(z.right - 3, 10, true);
    EXPECT_EQ(slider->value, kept);
}

// The function changes the value through its argument and returns whether the thumb was hit. False
// does not mean an unchanged value: a step and a jump also return false. For the first row the
// track is 116 - 16 = 100 pixels long, and x = 58 gives (58 - 8) * 100 / 100 = 50, right on the
// thumb.
TEST_F(SkinPanelTest, SliderHitTestTable)
{
    struct Case {
        int left, right, value, x;
        bool stepping;
        bool hit;
        int after;
    } cases[] = {
        {0, 116, 50, 58, true, true, 50},    // on the thumb: follows the point
        {0, 116, 50, 8, true, false, 40},    // far left of the thumb: one step down
        {0, 116, 5, 108, true, false, 15},   // far right: one step up
        {0, 116, 95, 108, true, true, 100},  // near the thumb at the right end
        {0, 116, 50, 8, false, false, 0},    // a jump without stepping
        {0, 116, 50, 3, true, false, 50},    // within the end margin: nothing
        {0, 12, 50, 8, true, false, 50},     // narrower than its margins: nothing
        {0, 16, 30, 8, false, true, 0},      // a track of no length: the minimum
    };
    for (const Case& c : cases) {
        // Works on a copy, because the call writes to its argument and the table is constant.
        int value = c.value;
        EXPECT_EQ(CSkinPanel::SliderHitTest(c.left, c.right, value, 8, c.x, c.stepping), c.hit)
            << c.right << " " << c.value << " " << c.x;
        EXPECT_EQ(value, c.after) << c.right << " " << c.value << " " << c.x;
    }
}

TEST_F(SkinPanelTest, ThumbIsDrawnAtItsPlace)
{
    SkinPanelItem* slider = panel->GetItem(ZoneSlider);
    // Setting the field does not repaint anything; the click after it does.
    slider->value = 50;
    POINT press = panel->GetThumbPlace(*slider);
    Click(press.x + 2, 10, true);  // redraws the item at its (same) value
    PumpSkinMessages();
    // The place is read again, and the formula below uses the value as it is now, so the checks
    // hold even if the click two pixels further on has shifted the value.
    POINT thumb = panel->GetThumbPlace(*slider);
    const SkinZone& z = Zone(ZoneSlider);
    EXPECT_EQ(thumb.x, z.left + 8 + (z.right - z.left - 16) * slider->value / 100);
    // For a zone from 0 to 40 this gives (40 - 8 - 0) / 2 + 0 - 6 = 10.
    EXPECT_EQ(thumb.y, (z.bottom - 8 - z.top) / 2 + z.top - 6);
    SaveWindowBmp(window, "skin_panel_thumb");
    // The thumb extends to the right of its place: 3 pixels to the right is thumb, while 3 to the
    // left and 11 to the right are not.
    EXPECT_EQ(WindowPixel(window, thumb.x + 3, thumb.y + 3), RGB(0xE0, 0xE0, 0xE0));
    EXPECT_NE(WindowPixel(window, thumb.x - 3, thumb.y + 3), RGB(0xE0, 0xE0, 0xE0));
    EXPECT_NE(WindowPixel(window, thumb.x + 11, thumb.y + 3), RGB(0xE0, 0xE0, 0xE0));
}

TEST_F(SkinPanelTest, HeldRepeatingItemSendsOnPressAndEveryPeriodAndNothingOnRelease)
{
    POINT repeat = Centre(ZoneRepeat);
    Button(WM_LBUTTONDOWN, repeat.x, repeat.y);
    // Checked before any message is pumped, so this command can only come from the press itself
    // and not from a timer.
    ASSERT_EQ(parent.sent.size(), 1u) << "sent on the press";
    PumpSkinMessagesFor(1000);
    // The count is taken before the release, so a command sent by the release would show up in the
    // comparison at the end.
    size_t held = parent.sent.size();
    Button(WM_LBUTTONUP, repeat.x, repeat.y);
    // Longer than two periods of 200 ms, so a repeat that was still running would be noticed.
    PumpSkinMessagesFor(450);
    // About five repeats in a second at 200 ms, then silence.
    EXPECT_GE(held, 4u);
    EXPECT_LE(held, 7u);
    EXPECT_EQ(parent.sent.size(), held);
    for (const Sent& s : parent.sent)
        EXPECT_EQ(s.command, static_cast<UINT>(CmdRepeat));
}

TEST_F(SkinPanelTest, CommandUiUpdateAppliesEnableCheckTextAndValues)
{
    Target target;
    // Each item is offered to the target as a command update, and what the target answers ends up
    // in the item's fields.
    panel->UpdateItems(&target, false);
    EXPECT_TRUE(panel->GetItem(ZonePush)->disabled);
    EXPECT_TRUE(panel->GetItem(ZoneOpener)->checked);
    EXPECT_STREQ(panel->GetItem(ZoneRepeat)->text, "hello");
    EXPECT_EQ(panel->GetItem(ZoneProgress)->value, 40);
    EXPECT_EQ(panel->GetItem(ZoneSlider)->value, 70);
    // A disabled item does not react to the mouse.
    POINT push = Centre(ZonePush);
    Click(push.x, push.y);
    EXPECT_TRUE(parent.sent.empty());

    // The engine's routing refreshes a panel named by an update request and
    // always lets the routing go on.
    panel->GetItem(ZoneProgress)->value = 0;
    CCmdUI ui;
    ui.m_nID = 3000;
    ui.m_pOther = panel;
    // The result is false although the panel was refreshed: other handlers must still get the
    // request. A plain command is passed on in the same way.
    EXPECT_FALSE(skins->OnCmdMsg(&target, 3000, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_EQ(panel->GetItem(ZoneProgress)->value, 40);
    EXPECT_FALSE(skins->OnCmdMsg(&target, 3000, CN_COMMAND, nullptr, nullptr));
    SaveWindowBmp(window, "skin_panel_updated");
}

// Creating a panel twice on one window must return the existing one. Subclassing again would
// replace the window procedure, and a new panel would lose the items already added.
TEST_F(SkinPanelTest, CreatingAPanelAgainKeepsTheSetAndTheSubclassing)
{
    CSkinImageSet* set = panel->GetImageSet();
    WNDPROC proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
    EXPECT_EQ(skins->CreatePanel(window, "tabs"), panel);
    EXPECT_EQ(panel->GetImageSet(), set);
    EXPECT_EQ(skins->GetNamedSet("tabs"), set);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC)), proc);
    EXPECT_EQ(panel->GetItem(ZonePush)->commandId, static_cast<UINT>(CmdPush));
    EXPECT_EQ(set->GetZoneCount(), 10);  // six zones, the main window's three tabs and the zone-free rest
}

TEST(NullSkinPanel, HandsOutOnePanelWithoutAWindow)
{
    NullSkinManager none;
    iSkinPanel* panel = none.CreatePanel(nullptr, "tabs");
    ASSERT_NE(panel, nullptr);
    // The handle is made up and the name differs, yet the same panel comes back. It is shared by
    // all callers of this manager, and items can be added to it without any window.
    EXPECT_EQ(none.CreatePanel(reinterpret_cast<HWND>(1), "other"), panel);
    panel->AddItem(ZonePush, CmdPush, iSkinPanel::KindButton, 0, 0);
    EXPECT_EQ(static_cast<CSkinPanel*>(panel)->GetSafeHwnd(), nullptr);
    EXPECT_EQ(static_cast<CSkinPanel*>(panel)->GetItem(ZonePush)->commandId, static_cast<UINT>(CmdPush));
}

}  // namespace
