// The virtual report list over a list model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AfxWin.h"
#include "nDataList.h"
#include "nNotifyMap.h"

namespace {

// Tests a virtual report list whose rows, selection and current row live in a Rows model. The
// fixture puts the list, as control 77, into a visible parent that counts the list's
// notifications. A test fills a model and attaches it with AddClient; from then on changes made in
// the list must show in the model and the other way round. User actions are imitated either by
// messages to the list or by WM_NOTIFY sent to the parent, as the list view itself would do.
// Models are local to the tests, while the list belongs to the fixture.
class Row : public iDisplayItem {
public:
    const char* GetText(int column) override
    {
        return column == 0 ? static_cast<const char*>(name) : column == 1 ? "second" : "";
    }
    int GetNumber(int) override { return 0; }
    void Edit(int column) override { editedColumn = column; }
    CString name;
    int editedColumn = -1;
};
typedef nNotifyMap<int, int, Row, Row&> Rows;

void Fill(Rows& rows, int count)
{
    // Key, position and text agree at first, so after a deletion or a move the text still tells
    // which row it was.
    for (int i = 0; i < count; ++i) {
        Row row;
        row.name.Format("row %d", i);
        rows.SetAt(i, row);
    }
}

// The parent: counts the lists' WM_COMMAND notifications.
class Parent : public CWnd {
public:
    int commands = 0;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // Counts the list's own message alone: control id 77 with code 0 and no window handle.
        // Other commands are swallowed uncounted.
        if (LOWORD(wParam) == 77 && HIWORD(wParam) == 0 && lParam == 0)
            ++commands;
        return TRUE;
    }
};

// Records what reaches the rows' mouse handling.
class MouseList : public nDataList {
public:
    std::vector<UINT> messages;
    int lastX = -1, lastY = -1;
    bool ItemMouse(int row, int column, UINT message, WPARAM wParam, int x, int y) override
    {
        messages.push_back(message);
        lastX = x;
        lastY = y;
        return nDataList::ItemMouse(row, column, message, wParam, x, y);
    }
    // Sets the flag without a button message, because the list view would answer a real
    // WM_LBUTTONDOWN by waiting for the button's release.
    void PressLeft() { m_bLButtonDown = true; }
};

class ListTest : public testing::Test {
protected:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX init = {sizeof(init), ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&init);
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                                    300, nullptr, nullptr));
        ASSERT_TRUE(
            list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 380, 260), &parent, 77));
        nListCtrl::InitReportView(&list, false);
        list.AddColumn(1, 100, LVCFMT_LEFT, 0);
        list.AddColumn(2, 100, LVCFMT_LEFT, 1);
    }
    void TearDown() override
    {
        // The list goes first; destroying the parent would take its child window along.
        list.DestroyWindow();
        parent.DestroyWindow();
    }
    // The list view tells its parent that the user starts dragging a row.
    void BeginDrag(int row)
    {
        // Sent to the parent because a control's notifications go there; the list gets to handle
        // it from there.
        NMLISTVIEW begin = {};
        begin.hdr.hwndFrom = list.GetSafeHwnd();
        begin.hdr.idFrom = 77;
        begin.hdr.code = LVN_BEGINDRAG;
        begin.iItem = row;
        parent.SendMessage(WM_NOTIFY, 77, reinterpret_cast<LPARAM>(&begin));
    }
    Parent parent;
    MouseList list;
};

}  // namespace

TEST_F(ListTest, AttachingFillsAndTheModelOwnsSelection)
{
    // The style was not asked for in Create, so the list adds it itself. It makes the list view
    // fetch its texts instead of storing them.
    EXPECT_TRUE(list.GetStyle() & LVS_OWNERDATA);
    EXPECT_NE(CWnd::FromHandlePermanent(list.GetHeaderCtrl()->GetSafeHwnd()), nullptr);
    // Columns without a title string are titled "Column".
    char title[32] = {};
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT;
    column.pszText = title;
    column.cchTextMax = sizeof(title);
    list.GetColumn(0, &column);
    EXPECT_STREQ(title, "Column");
    EXPECT_EQ(list.GetColumnCount(), 2);

    Rows rows;
    Fill(rows, 5);
    // Selection and current row are set before the list is attached, so attaching has to carry
    // over more than the row count.
    rows.Select(1, true, 0);
    rows.SetCurrentIndex(3, nullptr);
    rows.AddClient(&list, true);
    EXPECT_EQ(list.GetItemCount(), 5);
    EXPECT_EQ(list.GetItemText(2, 0), CString("row 2"));
    EXPECT_EQ(list.GetItemText(2, 1), CString("second"));
    EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
    EXPECT_EQ(list.GetFocusedItem(), 3);

    // The user's selection goes to the model, and the parent hears of it.
    int before = parent.commands;
    list.SetItemState(4, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_TRUE(rows.IsSelected(4));
    EXPECT_GT(parent.commands, before);
    list.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
    EXPECT_EQ(rows.GetCurrentIndex(), 0);

    // Delete removes the model's selected rows.
    list.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    // Rows 1 and 4 were selected, one by the model and one through the list, so 5 - 2 = 3 remain:
    // row 0, row 2 and row 3.
    EXPECT_EQ(rows.GetCount(), 3);
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(1, 0), CString("row 2"));

    // Dropping selected rows below the last one moves them to the end.
    rows.Select(0, true, 0);
    // Position 3 equals the count, which means behind the last row: 0 2 3 becomes 2 3 0.
    list.OnDrop(3);
    EXPECT_STREQ(rows.GetItemText(2, 0), "row 0");

    rows.AddClient(&list, false);
    EXPECT_EQ(list.m_pMapServer, nullptr);
}

TEST_F(ListTest, UnattachedListIgnoresDeleteButTellsTheParent)
{
    int before = parent.commands;
    list.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    // The key press reaches the parent even when there is no model to delete from.
    EXPECT_EQ(parent.commands, before + 1);
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(ListTest, DestroyedListDetachesItself)
{
    Rows rows;
    Fill(rows, 2);
    rows.AddClient(&list, true);
    EXPECT_EQ(rows.GetClientCount(), 1);
    list.DestroyWindow();
    // Without this the model would keep a pointer to a list that has no window any more.
    EXPECT_EQ(rows.GetClientCount(), 0);
    EXPECT_EQ(list.m_pMapServer, nullptr);
}

TEST_F(ListTest, ClickCompletedOnTheNextMove)
{
    Rows rows;
    Fill(rows, 3);
    rows.AddClient(&list, true);
    CRect cell;
    ASSERT_TRUE(list.GetSubItemRect(1, 1, LVIR_BOUNDS, cell));
    CRect header;
    list.GetHeaderCtrl()->GetItemRect(1, &header);
    list.PressLeft();
    // The move comes with no button in wParam while the list still believes the left one is down,
    // so it reports the missed release first.
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(header.left + 5, cell.top + 2));
    ASSERT_FALSE(list.messages.empty());
    EXPECT_EQ(list.messages.back(), static_cast<UINT>(WM_LBUTTONUP));
    // Positions are relative to the cell: header.left + 5 becomes 5 and cell.top + 2 becomes 2.
    EXPECT_EQ(list.lastX, 5);
    EXPECT_EQ(list.lastY, 2);
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(header.left + 6, cell.top + 2));
    // The release was reported once and the flag is cleared, so the next move is an ordinary one.
    EXPECT_EQ(list.messages.back(), static_cast<UINT>(WM_MOUSEMOVE));
}

TEST_F(ListTest, SkinnedListPaintsWithGridLines)
{
    Rows rows;
    Fill(rows, 3);
    rows.AddClient(&list, true);
    COLORREF colors[nListCtrl::SKIN_COLOR_COUNT] = {RGB(0, 0, 0),   RGB(255, 255, 255), RGB(255, 255, 0),
                                                    RGB(0, 0, 128), RGB(255, 0, 0),     RGB(0, 255, 0),
                                                    RGB(16, 16, 16)};
    list.SetSkinColors(colors);
    list.SetBkColor(RGB(32, 32, 32));  // so that background + delta is a colour
    EXPECT_TRUE(list.IsSkinned());
    EXPECT_TRUE(list.GetStyle() & WS_CLIPCHILDREN);
    rows.Select(1, true, 0);
    list.Invalidate();
    // Paints at once; Invalidate alone would leave the painting to a message loop that does not
    // run here.
    list.UpdateWindow();
    // The cell of a plain row is filled with the list's background,
    // its grid line with the background plus the delta.
    int row = list.GetFocusedItem() == 0 ? 2 : 0;  // unselected, not focused
    CRect cell;
    ASSERT_TRUE(list.GetSubItemRect(row, 0, LVIR_BOUNDS, cell));
    HDC dc = ::GetDC(list.GetSafeHwnd());
    COLORREF background = list.GetBkColor();
    COLORREF inside = GetPixel(dc, cell.left + 40, cell.top + 1);
    // The bottom of a rectangle is exclusive, so the grid line is in the row of pixels just above
    // it.
    COLORREF grid = GetPixel(dc, cell.left + 40, cell.bottom - 1);
    ::ReleaseDC(list.GetSafeHwnd(), dc);
    // GetPixel gives CLR_INVALID for a point outside the clipping region, for example when the
    // window is covered or off the screen; then there is nothing to compare.
    if (inside != CLR_INVALID) {
        EXPECT_EQ(inside, background);
        EXPECT_EQ(grid, background + colors[nListCtrl::SKIN_GRID_DELTA]);
    }
}

TEST(ListScrolling, TimerSpeedFollowsTheDistance)
{
    INITCOMMONCONTROLSEX init = {sizeof(init), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&init);
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr));
    nListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 100, 100), &parent, 5));
    list.SetScrollTimer(50);
    EXPECT_EQ(list.GetScrollSpeed(), 50);
    // The sign is the direction and is kept as given; 0 stops the scrolling.
    list.SetScrollTimer(-300);
    EXPECT_EQ(list.GetScrollSpeed(), -300);
    list.SetScrollTimer(0);
    EXPECT_EQ(list.GetScrollSpeed(), 0);
    list.DestroyWindow();
    parent.DestroyWindow();
}

TEST_F(ListTest, SystemImageListsAreShared)
{
    nListCtrl::InitReportView(&list, true);
    EXPECT_EQ(static_cast<DWORD>(list.SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)),
              static_cast<DWORD>(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP));
    // Without this style the control would destroy its image lists along with itself, and these
    // belong to the system.
    EXPECT_TRUE(list.GetStyle() & LVS_SHAREIMAGELISTS);
    EXPECT_NE(list.SendMessage(LVM_GETIMAGELIST, LVSIL_SMALL), 0);
    EXPECT_NE(list.SendMessage(LVM_GETIMAGELIST, LVSIL_NORMAL), 0);
}

// A drag of row 1 released on a row after it, on a row before it, or in the
// empty space below the last row.
TEST_F(ListTest, DroppingADragReordersTheModel)
{
    // In the expected orders a row dragged down lands behind the target row and one dragged up
    // lands before it. Row 1 dropped on row 3 gives 0 2 3 1 4, and dropped on row 0 it gives 1 0 2
    // 3 4.
    struct Case {
        int targetRow;  // -1: below the last row
        const char* order;
    } cases[] = {
        {3, "0 2 3 1 4"},
        {0, "1 0 2 3 4"},
        {-1, "0 2 3 4 1"},
    };
    for (const Case& c : cases) {
        Rows rows;
        Fill(rows, 5);
        rows.Select(1, true, 0);
        rows.AddClient(&list, true);
        CRect source;
        ASSERT_TRUE(list.GetItemRect(1, &source, LVIR_BOUNDS));
        BeginDrag(1);
        CPoint drop(20, 0);
        if (c.targetRow >= 0) {
            CRect target;
            ASSERT_TRUE(list.GetItemRect(c.targetRow, &target, LVIR_BOUNDS));
            drop.y = target.CenterPoint().y;
        } else {
            CRect last;
            ASSERT_TRUE(list.GetItemRect(4, &last, LVIR_BOUNDS));
            drop.y = last.bottom + 20;
        }
        list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(drop.x, drop.y));
        list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(drop.x, drop.y));
        std::string order;
        // Adding 4 to the text pointer skips "row ", so "row 2" adds just "2" to the order.
        for (int i = 0; i < rows.GetCount(); ++i)
            order += std::string(i ? " " : "") + (rows.GetItemText(i, 0) + 4);
        EXPECT_EQ(order, c.order) << "target row " << c.targetRow;
        EXPECT_EQ(list.GetScrollSpeed(), 0);
        // The model ends with this pass of the loop but the list goes on, so they are separated
        // here.
        rows.AddClient(&list, false);
    }
}

// Each kind of image list lands in its own slot and leaves the others alone;
// the lists stay their objects' and outlive the control.
TEST_F(ListTest, ImageListsGoToTheAskedSlotAndOutliveTheList)
{
    // The slot constants LVSIL_NORMAL, LVSIL_SMALL and LVSIL_STATE are 0, 1 and 2, so they also
    // serve as indexes into this array.
    CImageList lists[3];
    for (CImageList& images : lists) {
        ASSERT_TRUE(images.Create(16, 16, ILC_COLOR16 | ILC_MASK, 1, 1));
        ImageListAddIcon(images, LoadIconA(nullptr, IDI_INFORMATION));
    }
    for (int which : {LVSIL_NORMAL, LVSIL_SMALL, LVSIL_STATE})
        list.SetImageList(&lists[which], which);
    for (int which : {LVSIL_NORMAL, LVSIL_SMALL, LVSIL_STATE})
        EXPECT_EQ(reinterpret_cast<HIMAGELIST>(list.SendMessage(LVM_GETIMAGELIST, which)), lists[which].GetSafeHandle())
            << "slot " << which;
    // Destroying the control must not free the lists; a count of 1 from each handle afterwards
    // shows that it is still alive.
    list.DestroyWindow();
    for (int which : {LVSIL_NORMAL, LVSIL_SMALL, LVSIL_STATE})
        EXPECT_EQ(ImageList_GetImageCount(lists[which].GetSafeHandle()), 1) << "slot " << which;
}

// While dragging, the distance above or below the rows sets the scroll speed;
// back over the rows, or beside them, the scrolling stops.
TEST_F(ListTest, DraggingOutsideTheRowsScrolls)
{
    Rows rows;
    Fill(rows, 5);
    rows.AddClient(&list, true);
    BeginDrag(1);
    CRect client, header;
    list.GetClientRect(&client);
    list.GetHeaderCtrl()->GetWindowRect(&header);
    // The rows start below the header, so distances above them are measured from its lower edge
    // and not from 0.
    int top = header.Height();
    struct Case {
        // The speed is the distance in pixels, positive above the rows and negative below: 30
        // above gives 30, 40 under the client area gives -40. With top - 250 the y is negative, so
        // the list has to read the coordinates as signed.
        int x, y, speed;
    } cases[] = {
        {20, top - 30, 30},   {20, top + 5, 0}, {20, client.bottom + 40, -40}, {client.right + 10, top + 5, 0},
        {20, top - 250, 250},
    };
    for (const Case& c : cases) {
        list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.x, c.y));
        EXPECT_EQ(list.GetScrollSpeed(), c.speed) << c.x << "," << c.y;
    }
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, top + 5));
    EXPECT_EQ(list.GetScrollSpeed(), 0);
}

// A range selected in one go (shift click) and a double click reach the
// model, and the parent hears of each.
TEST_F(ListTest, RangeSelectionAndActivationReachTheModel)
{
    Rows rows;
    Fill(rows, 5);
    rows.AddClient(&list, true);

    NMLVODSTATECHANGE range = {};
    range.hdr = {list.GetSafeHwnd(), 77, static_cast<UINT>(LVN_ODSTATECHANGED)};
    // Both ends belong to the range, so rows 1, 2 and 3 become selected.
    range.iFrom = 1;
    range.iTo = 3;
    range.uNewState = LVIS_SELECTED;
    int before = parent.commands;
    parent.SendMessage(WM_NOTIFY, 77, reinterpret_cast<LPARAM>(&range));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rows.IsSelected(i), i >= 1 && i <= 3) << "row " << i;
    // The parent hears once for the whole range, not once per row.
    EXPECT_EQ(parent.commands, before + 1);

    NMITEMACTIVATE activate = {};
    activate.hdr = {list.GetSafeHwnd(), 77, static_cast<UINT>(LVN_ITEMACTIVATE)};
    activate.iItem = 2;
    activate.iSubItem = 1;
    before = parent.commands;
    parent.SendMessage(WM_NOTIFY, 77, reinterpret_cast<LPARAM>(&activate));
    // Activation ends in Edit on the row that was hit, with the clicked column; the neighbouring
    // row keeps its initial -1.
    EXPECT_EQ(rows.GetAtIndex(2)->editedColumn, 1);
    EXPECT_EQ(rows.GetAtIndex(1)->editedColumn, -1);
    EXPECT_EQ(parent.commands, before + 1);
}
