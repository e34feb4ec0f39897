// The converter page in a main window skinned from the tests' English skin
// (flat colours), with a recording convert module: the convert list's
// columns, rows and drops, a click on a zone of "convert_panel" found in the
// skin's zone map, the panels' pictures, and the columns kept over a new
// main window.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "AppRegistry.h"
#include "ArchiveItemFile.h"
#include "DialogDriver.h"
#include "DialogsResource.h"
#include "RegistryTestKey.h"
#include "ShellDoubles.h"
#include "ShellResource.h"
#include "iSkinManager.h"
#include "kstMainDlg.h"
#include "kstOptions.h"

namespace {

std::string SkinFolder()
{
    return dialogdriver::FixturePath(dialogdriver::kTestSkins);
}

// Drains the queue in five rounds with 10 ms between them, so messages posted by a handler, or
// arriving a little later, are dispatched too. It waits for no condition: it returns after roughly
// 50 ms whatever state the window is in.
void Pump()
{
    MSG msg;
    for (int round = 0; round < 5; ++round) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

// The application is held by pointer so that a test can delete it and build another one mid-test,
// while the registry key and the convert module stay the same. Open and Close are separate from
// SetUp and TearDown for the same reason.
class ConvertPanelTest : public testing::Test {
protected:
    void SetUp() override
    {
        key.SetDword(HKEY_CURRENT_USER, "LogErrorMessageBoxes", 0);
        // The root is a global buffer, so TearDown has to copy the default back; otherwise later
        // tests in this process would go on using this test's key.
        lstrcpynA(g_AppRegistryRoot, key.Path(), sizeof(g_AppRegistryRoot));
        app = new TestApp;
        // Only the address is handed over. The module is a member of the fixture and so outlives
        // the application, which TearDown deletes.
        app->m_pConvertModule = &convert;
        convert.target.claims = {1150, 1511, 2258, ID_MODE_PLAYER};
        app->m_pSkins = InitSkins(SkinFolder().c_str());
        ASSERT_TRUE(app->m_pSkins->LoadSkin("english_pro_tv"));
        g_Options.m_nUIMode = UIMODE_CONVERTER;
        g_Options.m_nAlwaysOnTop = 0;
        Open();
    }
    void TearDown() override
    {
        Close();
        delete app;
        lstrcpynA(g_AppRegistryRoot, APP_REGISTRY_ROOT_DEFAULT, sizeof(g_AppRegistryRoot));
    }
    void Open()
    {
        dialog = CreateMainDlg();
        // Set before Create, so that messages handled while the window is being created already
        // find it through the application.
        app->m_pMainWnd = dialog;
        ASSERT_TRUE(dialog->Create(IDD_MAIN, nullptr));
        dialog->ShowWindow(SW_SHOW);
        dialog->UpdateWindow();
        Pump();
        // Each new main window has its own page, so the handle is fetched on every Open; one kept
        // from before a Close is stale.
        page = dialog->m_Pages.GetDialog(ID_MODE_CONVERTER).GetSafeHwnd();
        ASSERT_NE(page, nullptr);
    }
    void Close()
    {
        app->m_pMainWnd = nullptr;
        // TearDown also runs after a failed ASSERT, when there may be no window, so the main
        // dialog is checked before dialog is used.
        if (GetMainDlg()) {
            dialog->DestroyWindow();
            GetMainDlg()->Destroy();
        }
        dialog = nullptr;
    }
    HWND List() const { return GetDlgItem(page, IDC_CONVERT_LIST); }

    RegistryTestKey key;
    RecordingConvertModule convert;
    TestApp* app = nullptr;
    kstMainDlg* dialog = nullptr;
    HWND page = nullptr;
};

}  // namespace

TEST_F(ConvertPanelTest, ListHasItsColumnsRowsOf42PixelsAndTakesDrops)
{
    HWND list = List();
    HWND header = ListView_GetHeader(list);
    // Fatal on a mismatch, because the loop below relies on exactly five columns.
    ASSERT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 5);
    const char* titles[] = {"Source", "Format", "Bitrate", "Length", "Destination"};
    const int widths[] = {120, 100, 50, 70, 100};
    const int formats[] = {LVCFMT_LEFT, LVCFMT_LEFT, LVCFMT_LEFT, LVCFMT_CENTER, LVCFMT_LEFT};
    for (int i = 0; i < 5; ++i) {
        char title[64] = "";
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.pszText = title;
        column.cchTextMax = sizeof title;
        ASSERT_TRUE(SendMessageA(list, LVM_GETCOLUMNA, i, reinterpret_cast<LPARAM>(&column)));
        EXPECT_STREQ(title, titles[i]);
        EXPECT_EQ(column.cx, widths[i]) << titles[i];
        EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, formats[i]) << titles[i];
    }
    // A count is enough to give the list rows to measure; no file has to be added to the module
    // first.
    ListView_SetItemCountEx(list, 2, 0);
    RECT row = {};
    ASSERT_TRUE(ListView_GetItemRect(list, 0, &row, LVIR_BOUNDS));
    EXPECT_EQ(row.bottom - row.top, 42);

    // Three files dropped from the shell reach the convert module.
    const char names[] = "C:\\a.avi\0C:\\b.mpg\0C:\\c.vob\0";
    // Three names of 8 characters with their zeros make 27 bytes, and the literal's own terminator
    // is the 28th, which ends the list. GHND zeroes the block, so fWide stays 0 and the names are
    // read as ANSI.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + sizeof names);
    DROPFILES* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    memcpy(drop + 1, names, sizeof names);
    GlobalUnlock(memory);
    // By the convention of WM_DROPFILES the receiver releases the block with DragFinish, so the
    // test does not free it.
    SendMessageA(list, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    Pump();
    EXPECT_EQ(convert.added, (std::vector<std::string>{"C:\\a.avi", "C:\\b.mpg", "C:\\c.vob"}));
}

TEST_F(ConvertPanelTest, AClickOnZone225OfTheFormatPanelReachesTheConvertModuleAs1150)
{
    POINT centre;
    ASSERT_TRUE(dialogdriver::SkinZoneCentre("convert_panel", 225, centre, dialogdriver::kTestSkins));
    HWND panel = GetDlgItem(page, IDC_CONVERT_PANEL);
    ASSERT_NE(panel, nullptr);
    LPARAM at = MAKELPARAM(centre.x, centre.y);
    SendMessageA(panel, WM_MOUSEMOVE, 0, at);
    SendMessageA(panel, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(panel, WM_LBUTTONUP, 0, at);
    Pump();
    int burns = 0, others = 0;
    for (const RoutedCall& call : convert.target.calls) {
        // MFC routes an id with other codes as well, such as the one that updates a control's
        // state; counting those would spoil the exact count of one.
        if (call.code != CN_COMMAND)
            continue;
        burns += call.id == 1150;
        others += call.id == 1511;
    }
    EXPECT_EQ(burns, 1);
    EXPECT_EQ(others, 0);
}

TEST_F(ConvertPanelTest, EachPanelShowsItsSkinPictureWhereTheSkinPlacesIt)
{
    struct Probe {
        int control;
        POINT at;        // a point of the picture without an item
        COLORREF normal; // the picture's NORMAL colour
        RECT place;      // skinpos.ini, in page pixels
    } probes[] = {
        {IDC_CONVERT_CONTROL, {300, 20}, RGB(0x2E, 0x5A, 0x3C), {2, 2, 756, 42}},
        {IDC_CONVERT_PANEL, {510, 100}, RGB(0x3C, 0x3C, 0x6E), {2, 300, 756, 410}},
        {IDC_CONVERT_PROGRESS, {740, 40}, RGB(0x5A, 0x2E, 0x4A), {2, 414, 756, 464}},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.control);
        HWND control = GetDlgItem(page, p.control);
        RECT place;
        GetWindowRect(control, &place);
        // A RECT is converted as two points, from screen to page coordinates, to match the
        // expected places.
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&place), 2);
        EXPECT_EQ(place.left, p.place.left);
        EXPECT_EQ(place.top, p.place.top);
        EXPECT_EQ(place.right, p.place.right);
        EXPECT_EQ(place.bottom, p.place.bottom);
        // RDW_UPDATENOW paints before the call returns, so GetPixel reads a finished picture.
        RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        HDC dc = GetDC(control);
        COLORREF seen = GetPixel(dc, p.at.x, p.at.y);
        ReleaseDC(control, dc);
        // A COLORREF keeps red in its lowest byte, so RGB(0x2E, 0x5A, 0x3C) is printed as 3c5a2e.
        EXPECT_EQ(seen, p.normal) << std::hex << seen;
    }
}

TEST_F(ConvertPanelTest, ChangedColumnWidthsAndOrderComeBackAfterARestart)
{
    HWND list = List();
    ListView_SetColumnWidth(list, 0, 200);
    ListView_SetColumnWidth(list, 3, 33);
    // Column indexes from left to right: Destination (4) moves to the front. Like the widths 200
    // and 33, this differs from the initial layout, so defaults cannot pass for restored values.
    int order[5] = {4, 0, 1, 2, 3};
    ListView_SetColumnOrderArray(list, 5, order);
    // Closing stores the columns; the settings file carries them to the
    // next application.
    Close();
    std::string file = dialogdriver::FixturePath("shell/convert_list_settings.xml");
    {
        // The inner scope ends the layout, which was built on this application's settings, before
        // the application is deleted.
        nAppSettingsLayout layout(app->m_Settings);
        ASSERT_TRUE(ArchiveItemPath(&layout, false, file.c_str(), "Windows"));
    }
    delete app;
    app = new TestApp;
    app->m_pConvertModule = &convert;
    app->m_pSkins = InitSkins(SkinFolder().c_str());
    {
        nAppSettingsLayout layout(app->m_Settings);
        // Loaded before Open, since the list takes its columns from the settings when the new
        // window is built.
        ASSERT_TRUE(ArchiveItemPath(&layout, true, file.c_str(), "Windows"));
    }
    Open();
    list = List();
    EXPECT_EQ(ListView_GetColumnWidth(list, 0), 200);
    EXPECT_EQ(ListView_GetColumnWidth(list, 3), 33);
    int back[5] = {};
    ASSERT_TRUE(ListView_GetColumnOrderArray(list, 5, back));
    EXPECT_EQ(std::vector<int>(back, back + 5), std::vector<int>(order, order + 5));
}
