// Skinned windows under the test display: which children become skinned
// controls, the back buffer tiled from the main window's client origin, the
// group-box panels, the pictures behind labels and edits, the realignment
// when the main window moves and the background messages.
#include <gtest/gtest.h>

#include "CSkinButton.h"
#include "CSkinEdit.h"
#include "CSkinSlider.h"
#include "CSkinStatic.h"
#include "SkinColors.h"
#include "SkinControlMaps.h"
#include "SkinManager.h"
#include "SkinMessages.h"
#include "SkinTestFolder.h"
#include "SkinTestWindows.h"
#include "SkinWindowInfo.h"
#include "kstCheckBox.h"

#include <commctrl.h>

namespace {

// The generated skin's flat colours.
const COLORREF Background = RGB(0x28, 0x2C, 0x34), Marker = RGB(0x1E, 0x90, 0xFF), Foreground = RGB(0x50, 0x64, 0x7A);
// The background picture repeats every 64 pixels, with a 4 x 4 marker in the top left corner of
// each tile.
const int Tile = 64, MarkerSize = 4;

// Child ids, found again through Item(). The strip id is the one registered with SetButtonStrip,
// the two held controls already belong to MFC objects before skinning, and the host and its label
// exist only in the last test.
enum {
    IdStrip = 1001,
    IdPlain = 1002,
    IdPushLike = 1003,
    IdRadio = 1004,
    IdCheck = 1005,
    IdLabel = 1006,
    IdEdit = 1007,
    IdTrack = 1008,
    IdHeldLabel = 1009,
    IdHeldEdit = 1010,
    IdGroup = 1011,
    IdHost = 1012,
    IdHostLabel = 1013
};

// Expected colour of source laid over under at the given alpha, worked out channel by channel with
// KitImage's own blend.
COLORREF Blend(COLORREF source, COLORREF under, int level)
{
    return RGB(KitImage::BlendChannel(GetRValue(source), GetRValue(under), level),
               KitImage::BlendChannel(GetGValue(source), GetGValue(under), level),
               KitImage::BlendChannel(GetBValue(source), GetBValue(under), level));
}

// Remainder that is never negative, unlike %, which keeps the sign of a. Offsets here are usually
// negative: for -260 and 64, % gives -4 and this gives 60.
int Mod(int a, int m)
{
    return ((a % m) + m) % m;
}

// One application object and one skin manager serve the whole suite, while each test gets a new
// main window and dialog. Tests call SkinWindow themselves, so SetUp leaves the children plain. A
// test that changes the shared manager or the global background switch has to have it put back, or
// the next test starts from another state.
class SkinWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        app = new CWinApp;
        skins = new SkinManager;
        ASSERT_TRUE(skins->Init(SkinTestFolder::BuildSkinsFolder().c_str()));
        ASSERT_TRUE(skins->LoadSkin("german_pro_tv"));
        // Registered before any dialog is skinned; the first test expects this button to be
        // replaced and the other push buttons to stay as they are.
        skins->SetButtonStrip(IdStrip, 2);
    }
    static void TearDownTestSuite()
    {
        delete skins;
        delete app;
    }
    void SetUp() override
    {
        ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP | WS_VISIBLE, 40, 30, 200, 150, nullptr,
                                  nullptr));
        // The tiling starts at the client origin of the application's main window, so this must be
        // set before a test skins the dialog.
        app->m_pMainWnd = &main;
        ASSERT_TRUE(dialog.CreateEx(0, AfxRegisterWndClass(0), "dialog", WS_POPUP | WS_VISIBLE, 300, 120, 320, 260,
                                    nullptr, nullptr));
        Child("Button", "Group", BS_GROUPBOX, 10, 150, 150, 80, IdGroup);
        Child("Button", "Play", BS_PUSHBUTTON, 10, 10, 60, 20, IdStrip);
        Child("Button", "Plain", BS_PUSHBUTTON, 80, 10, 60, 20, IdPlain);
        Child("Button", "Like", BS_AUTOCHECKBOX | BS_PUSHLIKE, 10, 40, 60, 20, IdPushLike);
        Child("Button", "Radio", BS_AUTORADIOBUTTON, 80, 40, 60, 20, IdRadio);
        Child("Button", "Check", BS_AUTOCHECKBOX, 10, 70, 60, 20, IdCheck);
        Child("Static", "L", SS_LEFT, 170, 20, 100, 20, IdLabel);
        HWND edit = Child("Edit", "", ES_LEFT, 170, 60, 100, 24, IdEdit, WS_EX_CLIENTEDGE);
        Child(TRACKBAR_CLASSA, "", TBS_HORZ, 10, 100, 120, 30, IdTrack);
        // These two are attached to MFC objects before skinning, to show that the skin leaves such
        // controls with their owner.
        heldLabel.SubclassWindow(Child("Static", "held", SS_LEFT, 170, 200, 60, 20, IdHeldLabel));
        heldEdit.SubclassWindow(Child("Edit", "", ES_LEFT, 240, 200, 60, 24, IdHeldEdit, WS_EX_CLIENTEDGE));
        (void)edit;
        PumpSkinMessages();
    }
    void TearDown() override
    {
        // The held objects let go while their windows still exist, since destroying the dialog
        // destroys its children too.
        heldLabel.UnsubclassWindow();
        heldEdit.UnsubclassWindow();
        // One test switches this global off; it is restored here so that a failed check in that
        // test cannot carry over.
        SkinBackgroundEnabled = true;
        dialog.DestroyWindow();
        // MFC posts a quit message when the application's main window is destroyed, so main gives
        // up that role first.
        app->m_pMainWnd = nullptr;
        main.DestroyWindow();
        PumpSkinMessages();
    }

    // For a child window the menu argument of CreateWindowEx carries its id. With no parent given,
    // the child goes into the dialog.
    HWND Child(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id, DWORD ex = 0,
               HWND parent = nullptr)
    {
        return CreateWindowExA(ex, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h,
                               parent ? parent : dialog.m_hWnd, reinterpret_cast<HMENU>(id), nullptr, nullptr);
    }
    HWND Item(int id, HWND parent = nullptr) { return GetDlgItem(parent ? parent : dialog.m_hWnd, id); }
    static SIZE SizeOf(HWND window)
    {
        RECT r;
        GetWindowRect(window, &r);
        return SIZE{r.right - r.left, r.bottom - r.top};
    }
    // The main window's client origin minus the dialog's, on screen.
    POINT Offset()
    {
        // With the windows where SetUp puts them this is (40 - 300, 30 - 120) = (-260, -90);
        // popups without a border have their client origin at the window's corner.
        POINT m = {0, 0}, d = {0, 0};
        ClientToScreen(main.m_hWnd, &m);
        ClientToScreen(dialog.m_hWnd, &d);
        return POINT{m.x - d.x, m.y - d.y};
    }
    // The tiled background at a point of the dialog's client area.
    COLORREF BackgroundAt(int x, int y)
    {
        // A marker pixel lies less than 4 from a tile corner in both directions. At offset (-260,
        // -90), point (61, 39) gives remainders 1 and 1, a marker; (68, 39) gives 8 and 1, plain
        // background.
        POINT o = Offset();
        return Mod(x - o.x, Tile) < MarkerSize && Mod(y - o.y, Tile) < MarkerSize ? Marker : Background;
    }
    // A point of the dialog at (near) x, y where the plain background shows.
    POINT PlainNear(int x, int y)
    {
        // Moves only to the right, by at most the marker's 4 pixels, and keeps y.
        while (BackgroundAt(x, y) != Background)
            ++x;
        return POINT{x, y};
    }
    // True when the dialog itself shows at the point (no visible child).
    bool Free(int x, int y)
    {
        // Hidden children are skipped, so the area of the group box counts as free once skinning
        // has hidden it.
        RECT client;
        GetClientRect(dialog.m_hWnd, &client);
        return x >= 0 && y >= 0 && x < client.right && y < client.bottom &&
               ChildWindowFromPointEx(dialog.m_hWnd, POINT{x, y}, CWP_SKIPINVISIBLE) == dialog.m_hWnd;
    }
    // A corner of the marker tiling whose probes (+1 and +8) lie on the
    // dialog itself, for a given offset.
    POINT FreeMarker(POINT o)
    {
        // Starts at the first tile corner inside the dialog, (60, 38) for the offset (-260, -90),
        // and goes row by row up to the dialog's size from SetUp. If nothing fits, the test is
        // marked failed but goes on with (0, 0).
        for (int y = Mod(o.y, Tile); y < 260; y += Tile)
            for (int x = Mod(o.x, Tile); x < 320; x += Tile)
                if (Free(x + 1, y + 1) && Free(x + 8, y + 1) && Free(x + 1, y + 8))
                    return POINT{x, y};
        ADD_FAILURE() << "no free marker";
        return POINT{0, 0};
    }
    void Repaint()
    {
        // Repaints the dialog and all its children before the call returns; the pump then handles
        // what the painting has posted.
        RedrawWindow(dialog.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        PumpSkinMessages();
    }

    static CWinApp* app;
    static SkinManager* skins;
    CWnd main, dialog;
    CStatic heldLabel;
    CEdit heldEdit;
};

CWinApp* SkinWindowTest::app = nullptr;
SkinManager* SkinWindowTest::skins = nullptr;

// The loop checks the state after the first skinning, skins again at its end and checks the same
// state once more, so anything done twice, such as a second resize or wrapped procedure, would
// show in the second pass.
TEST_F(SkinWindowTest, ChildrenBecomeSkinnedControlsByClassAndStyleAndSkinningAgainChangesNothing)
{
    skins->SkinWindow(&dialog, false);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first skinning" : "skinned again");
        EXPECT_FALSE(IsWindowVisible(Item(IdGroup)));
        HWND strip = Item(IdStrip);
        ASSERT_NE(SkinButtons().LookupValue(strip), nullptr);
        EXPECT_EQ(CWnd::FromHandlePermanent(strip), SkinButtons().LookupValue(strip));
        EXPECT_EQ(SizeOf(strip).cx, 32);
        EXPECT_EQ(SizeOf(strip).cy, 32);
        // The caption has left the button and is found in its tooltip below.
        EXPECT_EQ(GetWindowTextLengthA(strip), 0);
        TOOLINFOA tool = {};
        char tip[64] = "";
        // The shorter structure size is also accepted by the older common controls, which refuse
        // the full one. The tool is identified by the dialog and the button's handle together.
        tool.cbSize = TTTOOLINFOA_V1_SIZE;
        tool.hwnd = dialog.m_hWnd;
        tool.uId = reinterpret_cast<UINT_PTR>(strip);
        tool.lpszText = tip;
        SkinButtons().LookupValue(strip)->GetToolTip().SendMessage(TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
        EXPECT_STREQ(tip, "Play");
        // No permanent MFC object means that the skin has attached no control class to these
        // windows.
        for (int id : {IdPlain, IdPushLike, IdRadio})
            EXPECT_EQ(CWnd::FromHandlePermanent(Item(id)), nullptr) << id;
        EXPECT_NE(dynamic_cast<kstCheckBox*>(CWnd::FromHandlePermanent(Item(IdCheck))), nullptr);
        EXPECT_NE(dynamic_cast<CSkinStatic*>(CWnd::FromHandlePermanent(Item(IdLabel))), nullptr);
        EXPECT_NE(dynamic_cast<CSkinEdit*>(CWnd::FromHandlePermanent(Item(IdEdit))), nullptr);
        EXPECT_NE(dynamic_cast<CSkinSlider*>(CWnd::FromHandlePermanent(Item(IdTrack))), nullptr);
        EXPECT_EQ(SizeOf(Item(IdTrack)).cy, skins->GetFixedSet(SkinManager::SetSlider).GetImageSize(SKIN_NORMAL).cy);
        EXPECT_EQ(SizeOf(Item(IdTrack)).cx, 120);
        EXPECT_EQ(CWnd::FromHandlePermanent(Item(IdHeldLabel)), &heldLabel);
        EXPECT_EQ(CWnd::FromHandlePermanent(Item(IdHeldEdit)), &heldEdit);
        // Both edits shrink from 24 to 16 pixels and lose their sunken edge, even the held one,
        // whose class stays its own.
        for (int id : {IdEdit, IdHeldEdit}) {
            EXPECT_EQ(SizeOf(Item(id)).cy, 16) << id;
            EXPECT_EQ(GetWindowLongA(Item(id), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0) << id;
        }
        EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(dialog.m_hWnd, GWLP_WNDPROC)), &SkinWindowProc);
        // Had the second skinning stored SkinWindowProc as the previous procedure, forwarding a
        // message to it would call itself without end.
        EXPECT_NE(SkinWindows()[dialog.m_hWnd].previousProc, &SkinWindowProc);
        // Keeps the dialog's own painting from drawing over its children.
        EXPECT_TRUE(GetWindowLongA(dialog.m_hWnd, GWL_STYLE) & WS_CLIPCHILDREN);
        skins->SkinWindow(&dialog, false);
    }
    // The dialog still answers through its own procedure.
    dialog.SetWindowText("renamed");
    CString text;
    dialog.GetWindowText(text);
    EXPECT_STREQ(text, "renamed");
}

TEST_F(SkinWindowTest, BackgroundTilesFromTheMainWindowAndGroupBoxesShowTheForeground)
{
    skins->SkinWindow(&dialog, false);
    Repaint();
    SaveWindowBmp(dialog.m_hWnd, "skinned_dialog");
    // A marker corner of the tiling, and the plain background next to it.
    POINT marker = FreeMarker(Offset());
    int mx = marker.x, my = marker.y;
    // One pixel in from the corner is inside the 4-pixel marker; eight pixels along either axis is
    // past it.
    EXPECT_EQ(WindowPixel(dialog.m_hWnd, mx + 1, my + 1), Marker);
    EXPECT_EQ(WindowPixel(dialog.m_hWnd, mx + 8, my + 1), Background);
    EXPECT_EQ(WindowPixel(dialog.m_hWnd, mx + 1, my + 8), Background);

    // The group box at (10, 150) 150 x 80: border, body and caption strip
    // at the skin's three alpha levels, the caption text at full opacity.
    struct Probe {
        // The points lie on the box's left edge, in its body and in the strip behind the caption.
        // At x = 10 the tiling is 10 + 260 = 270, or 14 past a tile corner, so PlainNear does not
        // push the first probe off the edge.
        int x, y, alpha;
    } probes[] = {{10, 190, SkinColors.GroupBorderAlpha},
                  {30, 200, SkinColors.GroupBackgroundAlpha},
                  {12, 158, SkinColors.GroupCaptionBackgroundAlpha}};
    // Pins the level itself, since the probes use the same variable for the expected colour and
    // would follow a wrong value.
    EXPECT_EQ(SkinColors.GroupBorderAlpha, 200);
    for (const Probe& p : probes) {
        POINT at = PlainNear(p.x, p.y);
        EXPECT_TRUE(NearColor(WindowPixel(dialog.m_hWnd, at.x, at.y), Blend(Foreground, Background, p.alpha)))
            << p.x << "," << p.y << " alpha " << p.alpha << " got " << std::hex
            << WindowPixel(dialog.m_hWnd, at.x, at.y);
    }
    // Text at full opacity matches the foreground exactly, without tolerance. The count covers the
    // top of the box inside its edges and asks for only a few pixels, so it does not depend on the
    // shapes of the font.
    int full = 0;
    for (int y = 151; y < 165; ++y)
        for (int x = 11; x < 159; ++x)
            full += WindowPixel(dialog.m_hWnd, x, y) == Foreground;
    EXPECT_GT(full, 5) << "caption text in the foreground picture";

    // Labels and edits show the picture behind them.
    POINT label = PlainNear(255, 30), edit = PlainNear(230, 68);
    // Subtracting the control's position turns a dialog point into its client coordinates: (255,
    // 30) becomes (85, 10) in the label, well to the right of its one letter. For the edit this
    // holds because its edge is gone.
    EXPECT_EQ(WindowPixel(Item(IdLabel), label.x - 170, label.y - 20), BackgroundAt(label.x, label.y));
    EXPECT_EQ(WindowPixel(Item(IdEdit), edit.x - 170, edit.y - 60), BackgroundAt(edit.x, edit.y));
}

TEST_F(SkinWindowTest, MovingTheMainWindowMovesTheTilingOfAFixedDialog)
{
    skins->SkinWindow(&dialog, false);
    Repaint();
    POINT before = Offset();
    SetWindowPos(main.m_hWnd, nullptr, 40 + 13, 30 + 7, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // No Repaint here: the dialog has to realign and redraw through the messages that the move
    // causes.
    PumpSkinMessages(6);
    POINT after = Offset();
    // Without a real move the old and new markers would coincide and the checks below would mean
    // nothing.
    ASSERT_EQ(after.x, before.x + 13);
    POINT now = FreeMarker(after), old = FreeMarker(before);
    EXPECT_EQ(WindowPixel(dialog.m_hWnd, now.x + 1, now.y + 1), Marker);
    // The old marker pixel now lies 1 - 13 = -12 from a corner, which is 52 within the tile and so
    // plain background.
    EXPECT_EQ(WindowPixel(dialog.m_hWnd, old.x + 1, old.y + 1), Background);
    EXPECT_EQ(SkinWindows()[dialog.m_hWnd].offsetX, after.x);
    SaveWindowBmp(dialog.m_hWnd, "skinned_dialog_moved");
}

TEST_F(SkinWindowTest, WithoutTheBackgroundAResizeLeavesBlackUnderTheGroupBoxes)
{
    skins->SkinWindow(&dialog, false);
    // The dialog was first skinned with the background on, so the switch comes before the resize
    // that the changed picture depends on.
    SkinBackgroundEnabled = false;
    SetWindowPos(dialog.m_hWnd, nullptr, 0, 0, 330, 270, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Repaint();
    SaveWindowBmp(dialog.m_hWnd, "skinned_dialog_no_background");
    EXPECT_EQ(WindowPixel(dialog.m_hWnd, 300, 120), RGB(0, 0, 0));
    // The panel is still blended at its usual level, now over black.
    EXPECT_TRUE(NearColor(WindowPixel(dialog.m_hWnd, 30, 200), Blend(Foreground, 0, SkinColors.GroupBackgroundAlpha)));
}

TEST_F(SkinWindowTest, SelectingAnotherSkinRendersTheSkinnedWindowsAgain)
{
    skins->SkinWindow(&dialog, false);
    Repaint();
    // The same point is read before and after the change, so only the skin can make the
    // difference.
    POINT at = PlainNear(30, 200);
    const COLORREF german = WindowPixel(dialog.m_hWnd, at.x, at.y);
    int english = -1;
    // SelectSkin takes an index, so the skin is looked up by name instead of relying on the order
    // of the list.
    for (int i = 0; i < skins->GetSkinList().GetCount(); ++i)
        if (*skins->GetSkinList().GetAtIndex(i) == "english_pro_tv")
            english = i;
    ASSERT_GE(english, 0);
    ASSERT_TRUE(skins->SelectSkin(english));
    PumpSkinMessages();
    // The other skin's foreground shows through the group box at once.
    const COLORREF englishForeground = RGB(0x5A, 0x6E, 0x84);
    // Both skins share the background colour; only the foreground in the blend differs. Nothing is
    // repainted by hand, so the new colour must come from SelectSkin itself.
    EXPECT_TRUE(NearColor(WindowPixel(dialog.m_hWnd, at.x, at.y),
                          Blend(englishForeground, Background, SkinColors.GroupBackgroundAlpha)));
    EXPECT_NE(WindowPixel(dialog.m_hWnd, at.x, at.y), german);
    // The manager is shared by the suite, and the other tests expect the colours of this skin.
    ASSERT_TRUE(skins->LoadSkin("german_pro_tv"));
}

TEST_F(SkinWindowTest, BackgroundMessagesAnswerAndForwardWithTheOffset)
{
    skins->SkinWindow(&dialog, false);
    HWND host = Child(AfxRegisterWndClass(0), "", 0, 170, 100, 120, 40, IdHost);
    HWND hostLabel = Child("Static", "x", SS_LEFT, 5, 6, 100, 20, IdHostLabel, 0, host);
    // FromHandle returns a temporary object that MFC may delete during idle processing, so it is
    // used at once and not kept.
    CWnd* hostWnd = CWnd::FromHandle(host);
    skins->SkinWindow(hostWnd, false);
    Repaint();

    KitImage* buffer = &SkinWindows()[dialog.m_hWnd].backBuffer;
    EXPECT_EQ(SendMessageA(dialog.m_hWnd, WM_SKIN_GETBKGND, 0, 1), 0);
    EXPECT_EQ(SendMessageA(host, WM_SKIN_GETBKGND, 0, 1), 0);
    POINT offset = {0, 0};
    // The host has no picture of its own: it answers with the dialog's buffer, and the point
    // receives the host's place in it, (170, 100).
    EXPECT_EQ(SendMessageA(host, WM_SKIN_GETBKGND, reinterpret_cast<WPARAM>(&offset), 0),
              reinterpret_cast<LRESULT>(buffer));
    EXPECT_EQ(offset.x, 170);
    EXPECT_EQ(offset.y, 100);
    EXPECT_FALSE(SkinWindows()[host].backBuffer.IsValid());
    // A label two levels below the owner lines up with the picture.
    POINT at = PlainNear(250, 116);
    // The label sits at (5, 6) in a host at (170, 100), so its origin is (175, 106) in the dialog
    // and (250, 116) is its point (75, 10), clear of the text.
    EXPECT_EQ(WindowPixel(hostLabel, at.x - 175, at.y - 106), BackgroundAt(at.x, at.y));
    // The host's point (115, 35) is (285, 135) in the dialog and lies outside the label, so this
    // reads the host's own painting.
    EXPECT_EQ(WindowPixel(host, 115, 35), BackgroundAt(285, 135));
}

}  // namespace
