// Menus built from commands, maps and list models; the window helpers'
// fills and message names; the tray icon and window subclassing.
#include <gtest/gtest.h>

#include "nMenu.h"
#include "nNotifyMap.h"
#include "nTrayIcon.h"
#include "nWnd.h"
#include "nWndHelper.h"

#include <commctrl.h>

#include <set>
#include <string>

namespace {

// A list entry with text in column 0 only; the other columns are empty and the number is 0.
class Row : public iDisplayItem {
public:
    // The cast makes both arms plain pointers, so the result points into name and not into a
    // temporary string. It holds only while the row lives and name is unchanged.
    const char* GetText(int column) override { return column == 0 ? static_cast<const char*>(name) : ""; }
    int GetNumber(int) override { return 0; }
    CString name;
};
typedef nNotifyMap<int, int, Row, Row&> Rows;

// Keys and texts both count from 0, so key 3 holds "item 3".
void Fill(Rows& rows, int count)
{
    for (int i = 0; i < count; ++i) {
        Row row;
        row.name.Format("item %d", i);
        rows.SetAt(i, row);
    }
}

UINT State(HMENU menu, int position)
{
    // For a position that doesn't exist GetMenuState returns all bits set, and each flag test
    // would pass. The tests therefore check the item count as well.
    return GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION);
}

std::string Text(HMENU menu, int position)
{
    // The zeroed buffer gives an empty string if the call fails; longer texts are cut to 63
    // characters.
    char text[64] = {};
    GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

}  // namespace

TEST(nMenu, CommandsGiveItemsWithTheirStringsAndSeparators)
{
    nMenu menu(true, true);
    ASSERT_NE(menu.GetHandle(), nullptr);
    EXPECT_EQ(nMenu::Find(menu), &menu);
    // The list of ids has no count, so EndOfCommands must close it. The 0 in the middle becomes a
    // separator.
    EXPECT_TRUE(menu.AppendCommands(2280, 0, 1095, nMenu::EndOfCommands));
    menu.AppendCommand(4444);  // no string: a separator as well
    ASSERT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetMenuItemID(menu, 0), 2280u);
    EXPECT_TRUE(State(menu, 1) & MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemID(menu, 2), 1095u);
    EXPECT_TRUE(State(menu, 3) & MF_SEPARATOR);
    EXPECT_TRUE(State(menu, 0) & MF_OWNERDRAW);
    ASSERT_NE(menu.GetItemText(1095), nullptr);
    EXPECT_STREQ(*menu.GetItemText(1095), "Remove");
    EXPECT_EQ(menu.GetItemText(4444), nullptr);

    // The handle is copied so that it can be looked up after Destroy, when both the menu itself
    // and its entry for Find must be gone.
    HMENU handle = menu;
    menu.Destroy();
    EXPECT_EQ(nMenu::Find(handle), nullptr);
    EXPECT_FALSE(IsMenu(handle));
}

TEST(nMenu, RunsBreakIntoColumnsAndCheckTheirItem)
{
    Rows rows;
    Fill(rows, 25);
    rows.SetCurrentIndex(7, nullptr);
    nMenu menu;
    // Ids count from 100 and a new column starts after every 10 items, at positions 10 and 20. The
    // -1 leaves the check mark to the list's current index, 7.
    EXPECT_TRUE(menu.AppendList(&rows, 100, 10, -1));
    ASSERT_EQ(GetMenuItemCount(menu), 25);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ((State(menu, i) & MF_MENUBARBREAK) != 0, i == 10 || i == 20) << i;
        EXPECT_EQ((State(menu, i) & MF_CHECKED) != 0, i == 7) << i;
    }
    EXPECT_EQ(GetMenuItemID(menu, 3), 103u);
    EXPECT_EQ(Text(menu, 3), "item 3");

    nMenu negative;
    negative.AppendList(&rows, -1, 0, 2);  // ids from 1; the third item checked
    EXPECT_EQ(GetMenuItemID(negative, 0), 1u);
    // The index passed in decides here, although the list's current index is still 7.
    EXPECT_TRUE(State(negative, 2) & MF_CHECKED);

    nMenu::TextMap map;
    nMenu onlyCheck;
    // The null pointer ends the strings. Ids count from 1, so "c" at position 2 gets id 3.
    onlyCheck.AppendStrings("a", "b", "c", nullptr);
    EXPECT_EQ(GetMenuItemID(onlyCheck, 2), 3u);
    EXPECT_TRUE(onlyCheck.AppendMap(map, 2, 50, 0));  // an empty map only checks
    EXPECT_EQ(GetMenuItemCount(onlyCheck), 3);
    EXPECT_TRUE(State(onlyCheck, 2) & MF_CHECKED);

    map[70] = "seventy";
    map[80] = "eighty";
    nMenu byKey;
    // With -1 for both numbers the ids are the map's own keys, in key order: position 1 gets 80.
    byKey.AppendMap(map, -1, -1, 0);
    EXPECT_EQ(GetMenuItemID(byKey, 1), 80u);
    // The cast selects the constructor that takes an existing handle; with a null one AppendMap
    // has nothing to add to and must report failure.
    nMenu wrapped(static_cast<HMENU>(nullptr), false);
    EXPECT_FALSE(wrapped.AppendMap(map, 0, 1, 0));  // no menu
}

TEST(nWndHelper, MessageNamesAreExactlyTheStandardOnes)
{
    // Both ends of a range are included, so {24, 24} is a single message.
    const int ranges[][2] = {{0, 3},     {5, 8},     {10, 22},   {24, 24},   {26, 34},   {36, 36},   {38, 40},
                             {42, 51},   {55, 55},   {57, 57},   {61, 61},   {65, 65},   {68, 68},   {70, 72},
                             {74, 75},   {78, 78},   {80, 85},   {123, 136}, {160, 169}, {256, 264}, {272, 279},
                             {287, 294}, {306, 312}, {512, 522}, {528, 534}, {536, 536}};
    std::set<UINT> known;
    for (const auto& r : ranges)
        for (int m = r[0]; m <= r[1]; ++m)
            known.insert(UINT(m));
    // Checks the table itself: an overlap or a mistyped bound would change the number of distinct
    // values.
    ASSERT_EQ(known.size(), 137u);
    // Works in both directions: a listed message needs a name, and an unlisted one must give an
    // empty string, not null, because the first character is read.
    for (UINT m = 0; m < 0x1000; ++m)
        EXPECT_EQ(*nWndHelper::GetMessageName(m) != 0, known.count(m) == 1) << m;
    EXPECT_STREQ(nWndHelper::GetMessageName(0x218), "WM_POWERBROADCAST");
    EXPECT_STREQ(nWndHelper::GetMessageName(0x108), "WM_KEYLAST");
    EXPECT_STREQ(nWndHelper::GetMessageName(0x111), "WM_COMMAND");
    EXPECT_STREQ(nWndHelper::GetMessageName(4), "");
}

TEST(nWndHelper, FillsComboListBoxAndListViewFromMapsAndModels)
{
    INITCOMMONCONTROLSEX init = {sizeof init, ICC_LISTVIEW_CLASSES};
    // Registers the list view class; without it the third control might not be created.
    InitCommonControlsEx(&init);
    HWND parent = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    // For a child window the menu argument is the control id, by which the helper finds it. The
    // three ids 1 to 3 stand for combo box, list box and list view.
    CreateWindowExA(0, "ComboBox", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100, parent, (HMENU)1, nullptr, nullptr);
    CreateWindowExA(0, "ListBox", "", WS_CHILD, 0, 0, 100, 100, parent, (HMENU)2, nullptr, nullptr);
    CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | LVS_REPORT, 0, 0, 100, 100, parent, (HMENU)3, nullptr, nullptr);
    nWndHelper::TextMap map;
    map[11] = "VCD";
    map[12] = "DVD";
    nWndHelper helper(parent);
    for (UINT id : {1u, 2u, 3u})
        EXPECT_TRUE(helper.FillFromMap(map, id));
    // The map's keys are stored as item data in key order, so index 1 carries 12 and index 0
    // carries 11.
    EXPECT_EQ(SendDlgItemMessageA(parent, 1, CB_GETITEMDATA, 1, 0), 12);
    EXPECT_EQ(SendDlgItemMessageA(parent, 2, LB_GETITEMDATA, 0, 0), 11);
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = 1;
    SendDlgItemMessageA(parent, 3, LVM_GETITEMA, 0, (LPARAM)&item);
    EXPECT_EQ(item.lParam, 12);

    Rows rows;
    Fill(rows, 3);
    EXPECT_TRUE(helper.FillFromModel(&rows, 2));  // refills: the old entries go
    EXPECT_EQ(SendDlgItemMessageA(parent, 2, LB_GETCOUNT, 0, 0), 3);
    EXPECT_TRUE(helper.FillCombo(&rows, 1));
    EXPECT_EQ(SendDlgItemMessageA(parent, 1, CB_GETCOUNT, 0, 0), 3);
    EXPECT_TRUE(helper.SetCurSel(1, 2));
    EXPECT_EQ(helper.GetCurSel(1), 2);
    EXPECT_TRUE(helper.SetCurSel(2, 1));
    EXPECT_EQ(helper.GetCurSel(2), 1);
    EXPECT_EQ(helper.GetCurSel(3), 0);  // a list view

    DestroyWindow(parent);
    // The helper still holds the destroyed window's handle; its calls must fail quietly with false
    // and 0.
    EXPECT_FALSE(helper.FillFromMap(map, 1));
    EXPECT_EQ(helper.GetCurSel(1), 0);
}

namespace {

// A window whose procedure hands its messages to a tray icon, subclassed
// through nWnd.
class TrayWindow : public nWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The tray icon sees each message before the base class handles it, and its result is not
        // used, so it can't hold a message back.
        tray.HandleMessage(GetHwnd(), message, wParam, lParam);
        ++seen;
        return nWnd::WindowProc(message, wParam, lParam);
    }
    nTrayIcon tray;
    int seen = 0;
};

}  // namespace

TEST(nTrayIcon, AMinimisedWindowHidesAndReturnsOnTheIconsClick)
{
    nTrayIcon fresh;
    EXPECT_EQ(fresh.GetData().cbSize, 488u);
    EXPECT_EQ(fresh.GetData().hWnd, nullptr);

    HWND window = CreateWindowExA(0, "Static", "Converting 42 %", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    TrayWindow handler;
    // Must come before the window is minimised, since the icon learns of that only through the
    // messages passing WindowProc.
    EXPECT_TRUE(handler.Subclass(window));
    // ShowWindow sends its messages before it returns, so the effects can be checked at once
    // without a message loop.
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_GT(handler.seen, 0);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(handler.tray.GetData().uCallbackMessage, UINT(nTrayIcon::CallbackMessage));
    EXPECT_STREQ(handler.tray.GetData().szTip, "Converting 42 %");

    // Stands in for the shell, which reports a click with the icon's id in wParam and the mouse
    // message in lParam.
    SendMessageA(window, nTrayIcon::CallbackMessage, 1, WM_RBUTTONDOWN);  // other clicks do nothing
    EXPECT_FALSE(IsWindowVisible(window));
    SendMessageA(window, nTrayIcon::CallbackMessage, 1, WM_LBUTTONDOWN);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_FALSE(IsIconic(window));
    // The window goes while handler still exists, because its last messages still run through
    // handler's WindowProc.
    DestroyWindow(window);
}
