// The control wrappers over real controls: what goes in comes back out, and
// the owner-draw calls reach the control classes.
#include <gtest/gtest.h>

#include "afxwin_test_util.h"

namespace {

// Gives each test a fresh popup window as parent for its controls. The popup stays hidden unless a
// test shows it, so WS_VISIBLE on a control alone puts nothing on the screen.
class ControlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Registers the window classes of the list view, tree, slider, progress bar and tooltip;
        // creating those controls depends on it.
        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&icc);
    }
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "controls", WS_POPUP, 0, 0, 400, 300, NULL, NULL));
    }
    // Runs after the test body, so control objects local to a test are destroyed before their
    // parent window.
    void TearDown() override { m_parent.DestroyWindow(); }
    // Rows are 30 apart and 25 high, so neighbours never overlap: row 3 spans 90 to 115.
    CRect Place(int nRow) const { return CRect(0, nRow * 30, 300, nRow * 30 + 25); }
    CWnd m_parent;
};

TEST_F(ControlsTest, ComboAndListBoxKeepTextsAndData)
{
    CComboBox combo;
    // The 200 of height includes the drop-down list, not just the closed box.
    ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 200, 200), &m_parent, 10));
    EXPECT_EQ(combo.AddString("VCD"), 0);
    // Index 1 holds because CBS_SORT is not set. A sorted box would put "DVD" before "VCD".
    EXPECT_EQ(combo.AddString("DVD"), 1);
    combo.SetItemData(1, 1902);
    CString text;
    combo.GetLBText(1, text);
    EXPECT_STREQ(text, "DVD");
    // The string still holds "DVD" from the call before, so the empty result shows that a bad
    // index clears it.
    combo.GetLBText(7, text);  // no such item
    EXPECT_STREQ(text, "");
    EXPECT_EQ(combo.GetItemData(1), (DWORD_PTR)1902);
    // A start index of -1 searches from the first item.
    EXPECT_EQ(combo.FindStringExact(-1, "DVD"), 1);
    EXPECT_EQ(combo.SetCurSel(1), 1);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_FALSE(combo.GetDroppedState());

    CListBox list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_NOTIFY, Place(3), &m_parent, 11));
    list.AddString("first");
    // Inserting at 0 moves "first" to index 1, where it is read next.
    list.InsertString(0, "zero");
    list.GetText(1, text);
    EXPECT_STREQ(text, "first");
    EXPECT_EQ(list.GetCount(), 2);
    // Starts as TRUE, so the FALSE below must have been written by the call.
    BOOL bOutside = TRUE;
    EXPECT_EQ(list.ItemFromPoint(CPoint(2, 2), bOutside), 0u);
    EXPECT_FALSE(bOutside);
}

TEST_F(ControlsTest, EditGetLineIsTerminatedAndBounded)
{
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 300, 100), &m_parent, 12));
    edit.SetWindowText("first line\r\nsecond");
    EXPECT_EQ(edit.GetLineCount(), 2);
    char line[32];
    // The length leaves out the terminator: "second" has 6 characters.
    EXPECT_EQ(edit.GetLine(1, line, sizeof line), 6);
    EXPECT_STREQ(line, "second");
    char small[4];
    // Four bytes hold three characters and the terminator. EM_GETLINE itself adds no terminator,
    // so the wrapper has to keep room for it.
    EXPECT_EQ(edit.GetLine(0, small, sizeof small), 3);
    EXPECT_STREQ(small, "fir");
}

TEST_F(ControlsTest, ListCtrlColumnsItemsAndSelection)
{
    CListCtrl list;
    // Columns and subitem texts show only in report view.
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &m_parent, 13));
    EXPECT_EQ(list.InsertColumn(0, "Description", LVCFMT_LEFT, 200), 0);
    EXPECT_EQ(list.InsertColumn(1, "Time", LVCFMT_CENTER, 50), 1);
    ASSERT_NE(list.GetHeaderCtrl(), nullptr);
    EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 2);
    EXPECT_EQ(list.InsertItem(0, "Logging started"), 0);
    EXPECT_EQ(list.InsertItem(1, "Second"), 1);
    EXPECT_TRUE(list.SetItemText(0, 1, "12:00"));
    EXPECT_TRUE(list.SetItemData(1, 42));
    EXPECT_STREQ(list.GetItemText(0, 0), "Logging started");
    EXPECT_STREQ(list.GetItemText(0, 1), "12:00");
    // Far longer than the other texts, to show that GetItemText is not cut off at a short buffer.
    CString longText('x', 700);
    list.SetItemText(1, 0, longText);
    EXPECT_EQ(list.GetItemText(1, 0).GetLength(), 700);
    EXPECT_EQ(list.GetItemData(1), (DWORD_PTR)42);
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    // 0x30 is LVS_EX_FULLROWSELECT (0x20) plus LVS_EX_HEADERDRAGDROP (0x10). The mask ignores
    // other style bits.
    EXPECT_EQ(list.GetExtendedStyle() & 0x30, 0x30u);
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    POSITION pos = list.GetFirstSelectedItemPosition();
    ASSERT_NE(pos, (POSITION)NULL);
    // Returns the item at pos and moves pos on. With one item selected, pos is NULL afterwards.
    EXPECT_EQ(list.GetNextSelectedItem(pos), 1);
    EXPECT_EQ(pos, (POSITION)NULL);

    CImageList images;
    // Room for 3 images is reserved, but the count below is 1 because only added images count.
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR16 | ILC_MASK, 3, 1));
    EXPECT_EQ(images.Add(::LoadIconA(NULL, (LPCSTR)IDI_INFORMATION)), 0);
    EXPECT_EQ(images.GetImageCount(), 1);
    // The return value is the previous image list, and there was none.
    EXPECT_EQ(list.SetImageList(&images, LVSIL_SMALL), nullptr);
    EXPECT_EQ(list.GetImageList(LVSIL_SMALL), &images);
    // Detached here because images is declared after list and is therefore destroyed before it.
    list.SetImageList(nullptr, LVSIL_SMALL);
}

TEST_F(ControlsTest, TreeCtrlItemsKnowTheirParentsAndData)
{
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_HASLINES, CRect(0, 0, 300, 200), &m_parent, 14));
    HTREEITEM hRoot = tree.InsertItem("Formats");
    // The mask names the arguments that count: text, data and state. TVIF_IMAGE is missing, so the
    // two zero image indexes are ignored.
    HTREEITEM hChild = tree.InsertItem(TVIF_TEXT | TVIF_PARAM | TVIF_STATE, "DVD", 0, 0, TVIS_EXPANDED, TVIS_EXPANDED,
                                       1902, hRoot, TVI_LAST);
    ASSERT_NE(hChild, (HTREEITEM)NULL);
    EXPECT_EQ(tree.GetParentItem(hChild), hRoot);
    EXPECT_EQ(tree.GetChildItem(hRoot), hChild);
    EXPECT_STREQ(tree.GetItemText(hChild), "DVD");
    EXPECT_EQ(tree.GetItemData(hChild), (DWORD_PTR)1902);
    EXPECT_TRUE(tree.SelectItem(hChild));
    EXPECT_EQ(tree.GetSelectedItem(), hChild);
    EXPECT_EQ(tree.GetCount(), 2u);
}

TEST_F(ControlsTest, SliderProgressAndToolTip)
{
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_VISIBLE | TBS_HORZ, Place(0), &m_parent, 15));
    slider.SetRange(0, 1000);
    slider.SetPos(250);
    EXPECT_EQ(slider.GetPos(), 250);
    EXPECT_EQ(slider.GetRangeMax(), 1000);

    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_VISIBLE, Place(1), &m_parent, 16));
    progress.SetRange32(0, 200);
    progress.SetPos(50);
    EXPECT_EQ(progress.GetPos(), 50);
    // Start values outside the range just set, so a call that wrote nothing would be noticed.
    int nLow = -1, nHigh = -1;
    progress.GetRange(nLow, nHigh);
    EXPECT_EQ(nHigh, 200);

    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&m_parent));
    EXPECT_TRUE(tip.AddTool(&slider, "Position"));
    // Unlike the slider's tool, which stands for a whole window, this one is a rectangle of the
    // parent known by the id 7. Removing the slider's tool must leave it in place.
    EXPECT_TRUE(tip.AddTool(&m_parent, "Area", CRect(0, 0, 10, 10), 7));
    EXPECT_EQ(tip.GetToolCount(), 2);
    tip.DelTool(&slider);
    EXPECT_EQ(tip.GetToolCount(), 1);
}

// A window that answers a tooltip's text requests and records who asked.
class CTipTextParent : public CWnd {
public:
    HWND m_hToolAsked = NULL;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        NMHDR* pHdr = reinterpret_cast<NMHDR*>(lParam);
        if (pHdr->code == TTN_GETDISPINFOA) {
            NMTTDISPINFOA* pInfo = reinterpret_cast<NMTTDISPINFOA*>(lParam);
            // With TTF_IDISHWND set, idFrom carries the tool's window handle instead of a numeric
            // id.
            if (pInfo->uFlags & TTF_IDISHWND)
                m_hToolAsked = (HWND)pHdr->idFrom;
            // Cuts the text to the fixed szText array and always terminates it.
            lstrcpynA(pInfo->szText, "from parent", sizeof pInfo->szText);
            *pResult = 0;
            return TRUE;
        }
        return CWnd::OnNotify(wParam, lParam, pResult);
    }
};

TEST_F(ControlsTest, WholeWindowToolAsksTheControlsParentForItsText)
{
    CTipTextParent parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "tips", WS_POPUP, 0, 0, 200, 100, NULL, NULL));
    CButton button;
    ASSERT_TRUE(button.Create("b", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &parent, 21));
    // The tooltip belongs to another window, so that only the tool's record
    // names the window that is asked.
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&m_parent));
    ASSERT_TRUE(tip.AddTool(&button));  // text by callback

    // The stored tool names the parent as the window to ask.
    TOOLINFOA stored = {};
    // The size must be set before the message is sent. This one leaves out the last field,
    // lpReserved, which older common controls do not accept.
    stored.cbSize = TTTOOLINFOA_V2_SIZE;
    ASSERT_TRUE(tip.SendMessage(TTM_ENUMTOOLSA, 0, (LPARAM)&stored));
    EXPECT_EQ(stored.hwnd, parent.m_hWnd);
    EXPECT_EQ(stored.uId, (UINT_PTR)button.m_hWnd);
    EXPECT_TRUE(stored.uFlags & TTF_IDISHWND);

    // A tool is identified by hwnd and uId together, so both must match what AddTool stored.
    TOOLINFOA ti = {};
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    ti.hwnd = parent.m_hWnd;
    ti.uFlags = TTF_IDISHWND;
    ti.uId = (UINT_PTR)button.m_hWnd;
    char text[80] = {};
    ti.lpszText = text;
    // The tool has no text of its own, so the tooltip has to ask the stored hwnd with
    // TTN_GETDISPINFO. That request ends in CTipTextParent::OnNotify.
    tip.SendMessage(TTM_GETTEXTA, sizeof text, (LPARAM)&ti);
    EXPECT_STREQ(text, "from parent");
    EXPECT_EQ(parent.m_hToolAsked, button.m_hWnd);

    // The same tool is found again for updates and removal.
    tip.UpdateTipText("fixed", &button);
    // Emptied so that the old answer can't be mistaken for the new one.
    text[0] = 0;
    tip.SendMessage(TTM_GETTEXTA, sizeof text, (LPARAM)&ti);
    EXPECT_STREQ(text, "fixed");
    tip.DelTool(&button);
    EXPECT_EQ(tip.GetToolCount(), 0);
    tip.DestroyWindow();
    parent.DestroyWindow();
}

// ---- owner draw --------------------------------------------------------------------------------

class COwnerButton : public CButton {
public:
    int m_nDraws = 0;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override
    {
        // Shows that the reflected message reached the object of the very control to be drawn.
        EXPECT_EQ(lpDrawItemStruct->hwndItem, m_hWnd);
        m_nDraws++;
    }
};

class COwnerList : public CListBox {
public:
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override { lpMeasureItemStruct->itemHeight = 23; }
    void DrawItem(LPDRAWITEMSTRUCT) override {}
};

TEST_F(ControlsTest, OwnerDrawMessagesReachTheControlClass)
{
    // Created through the plain API, so the object is attached to an existing window by
    // SubclassWindow instead of making its own.
    HWND hWndButton = ::CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 50, 20,
                                        m_parent.m_hWnd, (HMENU)20, NULL, NULL);
    COwnerButton button;
    ASSERT_TRUE(button.SubclassWindow(hWndButton));
    // A button in a hidden parent is not painted, so the parent must be visible. SW_SHOWNA shows
    // it without activating it.
    m_parent.ShowWindow(SW_SHOWNA);
    button.Invalidate();
    button.UpdateWindow();  // the button asks its parent, which reflects
    // At least one, since showing the parent may already have caused a draw.
    EXPECT_GE(button.m_nDraws, 1);

    COwnerList list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_OWNERDRAWVARIABLE, Place(2), &m_parent, 21));
    // Filled in and sent by hand, as the list has no items. Id 21 leads the parent to the list,
    // and the height starts at 0, so 23 can only come from MeasureItem.
    MEASUREITEMSTRUCT mis = {ODT_LISTBOX, 21, 0, 0, 0, 0};
    m_parent.SendMessage(WM_MEASUREITEM, 21, (LPARAM)&mis);
    EXPECT_EQ(mis.itemHeight, 23u);
}

}  // namespace
