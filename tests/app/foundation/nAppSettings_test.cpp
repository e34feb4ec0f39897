/*
 * Exercises nAppSettings against real windows: the placement of a window, the column widths and
 * order of a list view, and texts kept by name. Each window test stores a state, changes the
 * window, restores it and asks Windows for the result. Every test has its own settings object and
 * expects the first lookup of a name to find nothing.
 */
#include <gtest/gtest.h>

#include "nAppSettings.h"

#include <commctrl.h>

namespace {

HWND makeWindow()
{
    return CreateWindowExA(0, "STATIC", "placement", WS_OVERLAPPEDWINDOW, 40, 50, 300, 200, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

HWND makeList(HWND parent, int columns)
{
    // The list view class has to be registered before the CreateWindowExA call below can use it.
    INITCOMMONCONTROLSEX init = {sizeof init, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&init);
    HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | LVS_REPORT, 0, 0, 400, 200, parent, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    for (int i = 0; i < columns; ++i) {
        LVCOLUMNA column = {};
        column.mask = LVCF_WIDTH | LVCF_TEXT;
        // Five columns get the widths 50, 60, 70, 80 and 90, so a width restored to the wrong
        // column shows.
        column.cx = 50 + 10 * i;
        column.pszText = const_cast<char*>("c");
        SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
    return list;
}

int columnWidth(HWND list, int i)
{
    return int(SendMessageA(list, LVM_GETCOLUMNWIDTH, i, 0));
}

}  // namespace

TEST(AppSettings, WindowPlacementComesBack)
{
    nAppSettings settings;
    HWND window = makeWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(settings.RestoreWindowPlacement("FloatVideo", window), 0);

    ShowWindow(window, SW_SHOWNORMAL);
    ASSERT_TRUE(settings.StoreWindowPlacement("FloatVideo", window));
    RECT stored;
    GetWindowRect(window, &stored);

    // Changes both place and state, so the restore has to undo the minimizing as well as the move.
    MoveWindow(window, 200, 220, 150, 120, TRUE);
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_EQ(settings.RestoreWindowPlacement("floatvideo", window), 0);  // names are case-sensitive
    ASSERT_TRUE(settings.RestoreWindowPlacement("FloatVideo", window));
    EXPECT_FALSE(IsIconic(window));
    RECT restored;
    GetWindowRect(window, &restored);
    EXPECT_EQ(restored.left, stored.left);
    EXPECT_EQ(restored.top, stored.top);
    EXPECT_EQ(restored.right, stored.right);
    EXPECT_EQ(restored.bottom, stored.bottom);
    DestroyWindow(window);
}

TEST(AppSettings, ListColumnsRoundTripAndKeepExtraRecords)
{
    nAppSettings settings;
    HWND parent = makeWindow();
    HWND list = makeList(parent, 5);
    EXPECT_FALSE(settings.RestoreListColumns("Convert", list));

    ASSERT_TRUE(settings.StoreListColumns("Convert", list));
    SendMessageA(list, LVM_SETCOLUMNWIDTH, 1, 200);
    // The stored order is 0 to 4; reversing it here proves that the restore puts back the order
    // and not just the widths.
    int order[5] = {4, 3, 2, 1, 0};
    SendMessageA(list, LVM_SETCOLUMNORDERARRAY, 5, reinterpret_cast<LPARAM>(order));
    ASSERT_TRUE(settings.RestoreListColumns("Convert", list));
    EXPECT_EQ(columnWidth(list, 1), 60);
    int restored[5] = {};
    SendMessageA(list, LVM_GETCOLUMNORDERARRAY, 5, reinterpret_cast<LPARAM>(restored));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(restored[i], i);

    // A list with fewer columns keeps working; the five stored records stay.
    HWND small = makeList(parent, 3);
    SendMessageA(small, LVM_SETCOLUMNWIDTH, 0, 90);
    ASSERT_TRUE(settings.StoreListColumns("Convert", small));
    ASSERT_TRUE(settings.RestoreListColumns("Convert", list));
    EXPECT_EQ(columnWidth(list, 0), 90);
    // This 90 is the first width of column 4 (50 + 10 * 4), not the 90 given to column 0: storing
    // three columns replaced the first three records only.
    EXPECT_EQ(columnWidth(list, 4), 90);
    ASSERT_TRUE(settings.RestoreListColumns("Convert", small));
    EXPECT_EQ(columnWidth(small, 2), 70);
    // Takes both lists along, since they are its child windows.
    DestroyWindow(parent);
}

TEST(AppSettings, NamedTexts)
{
    nAppSettings settings;
    // A name that was never set reads as an empty text, not as null.
    EXPECT_STREQ(settings["ArchiveAddTracksDir"], "");
    settings["ArchiveAddTracksDir"] = "C:\\Videos";
    EXPECT_STREQ(settings.Text("ArchiveAddTracksDir"), "C:\\Videos");
    EXPECT_STREQ(settings["archiveaddtracksdir"], "");
}
