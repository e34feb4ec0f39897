// The owner-drawn list box, the skinned scroll bar and its frame, and the
// conversion-profile drop-down built from them.
#include <gtest/gtest.h>

#include "CSkinScrollWnd.h"
#include "CTXConvertProfileList.h"
#include "CTXListBox.h"
#include "SkinTestWindows.h"

#include <vector>

namespace {

const COLORREF ItemGreen = RGB(0, 0xC0, 0), TextColour = RGB(255, 255, 0);

// The first column of an 18-pixel row of the DC that shows the text colour.
int FirstTextColumn(HDC dc)
{
    // Goes column by column, so the first hit is the leftmost one whatever its row. Only the exact
    // colour counts.
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 18; ++y)
            if (GetPixel(dc, x, y) == TextColour)
                return x;
    // No text gives -1, which lies below every expected indent and so fails the check.
    return -1;
}

// Keeps the number of each message that arrives, so a test can count the notifications sent to the
// owner.
class Parent : public CWnd {
public:
    std::vector<UINT> messages;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        messages.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class SkinListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "lists", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300,
                                    nullptr, nullptr));
    }
    void TearDown() override
    {
        parent.DestroyWindow();
        PumpSkinMessages();
    }
    // The styles given are added to a visible child with LBS_NOTIFY. The id 7564 is the one the
    // drawing test puts into its DRAWITEMSTRUCT.
    HWND ListWindow(DWORD style, DWORD ex = 0)
    {
        return CreateWindowExA(ex, "ListBox", "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | style, 10, 10, 200, 150,
                               parent.m_hWnd, reinterpret_cast<HMENU>(7564), nullptr, nullptr);
    }
    Parent parent;
};

TEST_F(SkinListTest, ItemsDrawTheirBitmapAndTextByTheirData)
{
    CTXListBox list;
    ASSERT_TRUE(list.SubclassWindow(ListWindow(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS)));
    EXPECT_EQ(list.GetItemHeight(0), 18);
    // Both colours are the same, so the text is found whichever of the two is used to draw it.
    list.SetColors(TextColour, TextColour);
    // The item data picks the look: 0 has no image box and starts at 5, any other value here
    // leaves room for one and starts at 26. Only 4248 fills that box with a bitmap; 1 and 9999
    // leave it empty.
    struct Case {
        DWORD_PTR data;
        bool bitmap;
        int indent;
    } cases[] = {{4248, true, 26}, {1, false, 26}, {0, false, 5}, {9999, false, 26}};
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and would give a
    // monochrome one.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 18);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (const Case& c : cases) {
        RECT all = {0, 0, 200, 18};
        // Black wipes out the text of the case before, which FirstTextColumn would otherwise find.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        int index = list.AddItem(c.data, "WWW");
        // Filled by hand for an item neither selected nor focused, so DrawItem can be tested
        // without waiting for a paint.
        DRAWITEMSTRUCT item = {ODT_LISTBOX, 7564,  static_cast<UINT>(index), ODA_DRAWENTIRE, 0, list.m_hWnd, dc,
                               all,         c.data};
        list.DrawItem(&item);
        // Looks at the middle of the 16-pixel image box, which starts at x 5.
        EXPECT_EQ(GetPixel(dc, 5 + 8, 8) == ItemGreen, c.bitmap) << c.data;
        int first = FirstTextColumn(dc);
        EXPECT_GE(first, c.indent) << c.data;
        EXPECT_LE(first, c.indent + 3) << c.data;
    }
    // The image box takes the size given: the text follows it.
    list.SetImageSize(24, 24);
    // The indent is the box width plus 10: 24 + 10 = 34, as 16 + 10 = 26 before.
    EXPECT_EQ(list.TextIndent(1), 34);
    EXPECT_EQ(list.TextIndent(0), 5);
    // A bitmap can't be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(SkinScrollBarLayout, PartsAndHitTests)
{
    // At length 200 the arrows leave a track of 176, and page 10 of 100 gives a thumb of 176 * 10
    // / 100 = 17. The last position is 99 - 10 + 1 = 90, so position 45 puts the thumb at 159 * 45
    // / 90 = 79.
    struct Case {
        int length, minimum, maximum, page, position;
        int arrow, offset, thumb;
        // The parts are 0 and 1 for the arrows, 2 and 3 for the track before and after the thumb,
        // 5 for the thumb and -1 for outside. At position 45 the thumb covers 91 to 107, so 95
        // hits it.
        std::vector<std::pair<int, int>> hits;  // along -> part
    } cases[] = {
        {200, 0, 99, 10, 0, 12, 0, 17, {{-1, -1}, {5, 0}, {12, 5}, {40, 3}, {195, 1}, {200, -1}}},
        {200, 0, 99, 10, 90, 12, 159, 17, {{100, 2}, {175, 5}, {189, 1}}},
        {200, 0, 99, 10, 45, 12, 79, 17, {{50, 2}, {95, 5}, {150, 3}}},
        // The page is larger than the range: no thumb, in the middle.
        {200, 0, 9, 20, 0, 12, 88, 0, {{50, 2}, {150, 3}}},
        // A track below 6 pixels has no thumb.
        {28, 0, 99, 10, 90, 12, 4, 0, {{13, 2}, {17, 1}}},
        // No track: the arrows share the bar.
        {20, 0, 99, 10, 0, 10, 0, 0, {{5, 0}, {15, 1}}},
        // An empty range: the least thumb, no division by zero.
        {200, 0, -1, 0, 0, 12, 88, 0, {{50, 2}}},
    };
    for (const Case& c : cases) {
        // Layout and hit test are static and work on plain numbers, so no window is needed.
        auto layout = CSkinScrollBar::LayoutFor(c.length, 12, c.minimum, c.maximum, c.page, c.position);
        EXPECT_EQ(layout.arrow, c.arrow) << c.length << " " << c.position;
        EXPECT_EQ(layout.offset, c.offset) << c.length << " " << c.position;
        EXPECT_EQ(layout.thumb, c.thumb) << c.length << " " << c.position;
        for (auto hit : c.hits)
            EXPECT_EQ(CSkinScrollBar::HitTestAlong(layout, hit.first), hit.second)
                << c.length << " " << c.position << " at " << hit.first;
    }
}

class ProfileListTest : public SkinListTest {
protected:
    void SetUp() override
    {
        // The base comes first, since the drop-down is created as a child of its parent window.
        SkinListTest::SetUp();
        ASSERT_TRUE(drop.Create(CTXConvertProfileList::IDD, &parent));
        drop.ShowWindow(SW_SHOW);
        // Looking up the list's id finds the frame around the list, not the list itself.
        frame = GetDlgItem(drop.m_hWnd, CTXConvertProfileList::IDC_LIST);
        PumpSkinMessages();
    }
    // The cast is unchecked and gives null when the handle has no permanent object.
    CSkinScrollWnd* Frame() { return static_cast<CSkinScrollWnd*>(CWnd::FromHandlePermanent(frame)); }
    // Every tenth line, starting with the first, gets the data 4248. The messages are pumped so
    // that the frame and its bar have caught up with the new count before a test reads them.
    void Fill(int count)
    {
        for (int i = 0; i < count; ++i)
            drop.GetList().AddItem(i % 10 ? 1 : 4248, "line");
        PumpSkinMessages();
        drop.GetList().Invalidate();
        PumpSkinMessages();
    }
    // `along` is measured from the top of the bar; x 4 lies within its width of 12.
    void Press(CSkinScrollBar& bar, int along) { bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, along)); }
    CTXConvertProfileList drop{&parent};
    HWND frame = nullptr;
};

TEST_F(ProfileListTest, TheListSitsInAFrameWithASkinnedBar)
{
    ASSERT_NE(Frame(), nullptr);
    EXPECT_NE(frame, drop.GetList().m_hWnd);
    EXPECT_EQ(GetParent(drop.GetList().m_hWnd), Frame()->GetLimit());
    Fill(100);
    EXPECT_TRUE(Frame()->GetVerticalBar().IsWindowVisible());
    EXPECT_EQ(Frame()->GetVerticalBar().GetCellSize(), 12);
    EXPECT_EQ(Frame()->GetVerticalBar().GetCache().nMax, 99);
    SaveWindowBmp(drop.m_hWnd, "profile_list");
    HWND list = drop.GetList().m_hWnd;
    // Destroying the list must take the frame with it, although the frame is the outer window.
    drop.GetList().DestroyWindow();
    EXPECT_FALSE(IsWindow(list));
    EXPECT_FALSE(IsWindow(frame));
}

TEST_F(ProfileListTest, HeldArrowScrollsAtOnceThenRepeatsAndStopsAtTheEnd)
{
    Fill(100);
    CSkinScrollBar& bar = Frame()->GetVerticalBar();
    RECT r;
    bar.GetClientRect(&r);
    // Four pixels above the end, inside the last arrow.
    const int down = r.bottom - 4;
    Press(bar, down);
    EXPECT_EQ(drop.GetList().GetTopIndex(), 1);
    PumpSkinMessagesFor(400);
    EXPECT_EQ(drop.GetList().GetTopIndex(), 1) << "no repeat before 500 ms";
    PumpSkinMessagesFor(600);
    // Read while the button is still held. About 1000 ms have passed, of which the first 500 bring
    // no repeat; the wide limits allow for inexact timers.
    int repeated = drop.GetList().GetTopIndex();
    bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(4, down));
    EXPECT_GE(repeated, 4);
    EXPECT_LE(repeated, 8);

    // Near the end the repeat stops at the last position.
    const int last = bar.GetCache().nMax - static_cast<int>(bar.GetCache().nPage) + 1;
    // Two steps short of the end, so the held arrow gets there and has time left in which it must
    // not go further.
    drop.GetList().SetTopIndex(last - 2);
    PumpSkinMessagesFor(600);  // the frame takes the new position
    Press(bar, down);
    PumpSkinMessagesFor(1200);
    bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(4, down));
    EXPECT_EQ(drop.GetList().GetTopIndex(), last);
    EXPECT_EQ(bar.GetCache().nPos, last);
}

// A hook procedure gets no pointer of its own, so the window to watch and the record are globals.
HWND g_scrolled = nullptr;
std::vector<WPARAM> g_scrolls;

// This kind of hook sees messages sent to a window before its procedure runs, but not posted ones.
LRESULT CALLBACK RecordScrolls(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message->hwnd == g_scrolled && message->message == WM_VSCROLL)
        g_scrolls.push_back(message->wParam);
    // Passed on in all cases, so other hooks are not cut off.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(ProfileListTest, ThumbDragSendsTrackPerChangeAndOnePositionAtTheEnd)
{
    Fill(100);
    CSkinScrollBar& bar = Frame()->GetVerticalBar();
    // Both globals are set before the hook is installed; g_scrolls may still hold an earlier
    // record.
    g_scrolled = drop.GetList().m_hWnd;
    g_scrolls.clear();
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, RecordScrolls, nullptr, GetCurrentThreadId());
    auto layout = bar.CurrentLayout();
    // Two pixels into the thumb, so the press starts a drag and not a page step.
    const int start = layout.arrow + layout.offset + 2;
    Press(bar, start);
    EXPECT_TRUE(bar.IsDragging());
    // The first move has distance 0 and must send nothing: the check below wants every tracked
    // position above 0.
    for (int d = 0; d <= 30; d += 3)
        bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(4, start + d));
    bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(4, start + 30));  // no change: nothing
    bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(4, start + 30));
    // Removed before the ASSERT below, which could leave the test with the hook still installed.
    UnhookWindowsHookEx(hook);
    ASSERT_GE(g_scrolls.size(), 3u);
    int tracks = 0, previous = 0;
    // Everything but the last message has to be a track. Writing i + 1 < size avoids the unsigned
    // wrap of size - 1 on an empty record.
    for (size_t i = 0; i + 1 < g_scrolls.size(); ++i) {
        EXPECT_EQ(LOWORD(g_scrolls[i]), SB_THUMBTRACK);
        EXPECT_GT(static_cast<int>(HIWORD(g_scrolls[i])), previous);
        previous = HIWORD(g_scrolls[i]);
        ++tracks;
    }
    EXPECT_GE(tracks, 5);
    EXPECT_EQ(LOWORD(g_scrolls.back()), SB_THUMBPOSITION);
    // The final position repeats the last tracked one, so an owner that listens to either message
    // ends up at the same line.
    EXPECT_EQ(static_cast<int>(HIWORD(g_scrolls.back())), previous);
    EXPECT_EQ(bar.GetTrackPosition(), -1);
}

TEST_F(ProfileListTest, SelectionGivesProfileAndFormatAndDoubleClicksSendTheMessageAgain)
{
    EXPECT_EQ(drop.GetSelectedProfile(), -1);
    EXPECT_EQ(drop.GetCurSel(), -1);
    // A header line has profile -1 but still carries its format. The entries are handed over by
    // address, so these locals must live while selections are looked up.
    nConvertFormatProfile header{-1, 3}, first{0, 3}, second{1, 3};
    drop.GetEntries().Add(&header);
    drop.GetEntries().Add(&first);
    drop.GetEntries().Add(&second);
    drop.GetList().AddItem(4248, "MPEG-2");
    drop.GetList().AddItem(1, "DVD");
    drop.GetList().AddItem(1, "SVCD");
    drop.GetList().AddItem(1, "no entry");
    struct Case {
        int selection, profile, format;
    } cases[] = {{0, -1, 3}, {2, 1, 3}, {3, -1, -1}, {-1, -1, -1}};
    for (const Case& c : cases) {
        drop.GetList().SetCurSel(c.selection);
        EXPECT_EQ(drop.GetSelectedProfile(), c.profile) << c.selection;
        EXPECT_EQ(drop.GetSelectedFormat(), c.format) << c.selection;
    }
    // Registering the same name gives the same number everywhere, so the test can compute what the
    // drop-down sends.
    const UINT close = RegisterWindowMessageA("CloseCTXConvertProfileList");
    EXPECT_EQ(drop.GetCloseMessage(), close);
    drop.GetList().SetCurSel(1);
    for (int click = 0; click < 2; ++click)
        drop.SendMessage(WM_COMMAND, MAKEWPARAM(7564, LBN_DBLCLK), reinterpret_cast<LPARAM>(drop.GetList().m_hWnd));
    // Two double clicks on the same line count twice: the message doesn't depend on a changed
    // selection.
    EXPECT_EQ(std::count(parent.messages.begin(), parent.messages.end(), close), 2);

    // Toggle returns the same number for hiding and for showing, so the state has to be read from
    // the window.
    EXPECT_EQ(drop.Toggle(), 1058);
    EXPECT_FALSE(drop.IsWindowVisible());
    EXPECT_EQ(drop.Toggle(), 1058);
    EXPECT_TRUE(drop.IsWindowVisible());
    // MoveTo takes screen coordinates though the drop-down is placed within its parent, so the
    // point is converted there and the result back.
    POINT screen = {30, 40};
    parent.ClientToScreen(&screen);
    drop.MoveTo(screen.x, screen.y, 5, 5);
    RECT place;
    drop.GetWindowRect(&place);
    parent.ScreenToClient(&place);
    EXPECT_EQ(place.left, 30);
    EXPECT_EQ(place.top, 40);
}

TEST_F(SkinListTest, ALeftScrollBarSitsLeft)
{
    // No owner drawing here: the frame is put around an ordinary list box with its own scroll bar.
    HWND list = ListWindow(WS_VSCROLL | LBS_HASSTRINGS, WS_EX_LEFTSCROLLBAR);
    for (int i = 0; i < 50; ++i)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("line"));
    HBITMAP bitmap = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(4250));
    ASSERT_NE(bitmap, nullptr);
    CSkinScrollWnd* frame = SkinWndScroll(list, bitmap);
    ASSERT_NE(frame, nullptr);
    PumpSkinMessages();
    RECT bar, limit;
    GetWindowRect(frame->GetVerticalBar().m_hWnd, &bar);
    GetWindowRect(frame->GetLimit(), &limit);
    // Both rectangles are brought into the frame's coordinates, where the bar takes 0 to 12 and
    // the list area starts right after it.
    frame->ScreenToClient(&bar);
    frame->ScreenToClient(&limit);
    EXPECT_EQ(bar.left, 0);
    EXPECT_EQ(bar.right, 12);
    EXPECT_EQ(limit.left, 12);
    EXPECT_EQ(UnskinWndScroll(list), 1);
    // Skinning moved the list into the frame, so removing it has to give the list its old parent
    // back.
    EXPECT_EQ(GetParent(list), parent.m_hWnd);
    DestroyWindow(list);
    // The bitmap was handed to the frame, so it is deleted only after the skin has been taken off.
    DeleteObject(bitmap);
}

}  // namespace
