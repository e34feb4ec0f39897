// The convert list as the list view shows it: a track's cells drawn into a
// memory picture and probed, three rows in a real list view under the X
// server (a screenshot), the context menu, sorting, the list's totals and
// start times, and the profile drop-down's lines.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include "ConvertModuleSupport.h"
#include "PageWindows.h"
#include "TestFiles.h"
#include "nDataList.h"

using namespace convertmodule;

namespace {

// A white 24-bit picture with a DC to draw a cell into.
struct MemoryPicture {
    // The bitmap's pixels can be read directly through `bits`, so drawing done by a track can be
    // checked without a window.
    MemoryPicture(int w, int h) : width(w), height(h)
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info = {};
        // The negative height makes the rows run from the top down, so row y of the memory is row
        // y of the drawing and At needs no flipping.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        old = SelectObject(dc, bitmap);
        RECT all = {0, 0, w, h};
        // Everything starts white because Inked counts whatever differs from white.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~MemoryPicture()
    {
        // The first bitmap goes back into the DC before the deletes, as GDI does not delete a
        // bitmap that is still selected. `bits` points into the bitmap's memory and ends with it.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF At(int x, int y)
    {
        // GDI may hold drawing calls back in a batch; without the flush the memory could still
        // lack the last ones.
        GdiFlush();
        // Rows of a DIB are padded to a multiple of four bytes: a width of 41 takes 123 bytes,
        // rounded up to 124.
        const BYTE* p = bits + y * ((width * 3 + 3) & ~3) + x * 3;
        // The bytes of a pixel lie in the order blue, green, red.
        return RGB(p[2], p[1], p[0]);
    }
    // Pixels that are not white inside the rectangle.
    int Inked(const RECT& r)
    {
        int count = 0;
        // The right and bottom edges are excluded, so the two halves of a cell that share an edge
        // never count a pixel twice.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                count += At(x, y) != RGB(255, 255, 255);
        return count;
    }
    int width, height;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    BYTE* bits = nullptr;
};

struct ListViewTest : ::testing::Test {
    // Members are destroyed in reverse order, so the module goes first, while the host and the log
    // still exist.
    RecordingHost host;
    LogLines log;
    RecordingModule module;
    // Stores a made track under its path and returns the list's entry, found again by the key
    // StoreTrack hands back. The local track ends with the call, so tests must change the returned
    // one.
    kstConvertTrack* Add(const char* path, double seconds)
    {
        kstConvertTrack track = MadeTrack(path, seconds);
        const kstListEntry key = module.StoreTrack(track, path);
        return module.m_Tracks.LookupValue(const_cast<kstListEntry*>(&key));
    }
};

TEST(ConvertListCell, AFortyOnePixelCellSplitsIntoTwentyOneAndTwenty)
{
    RECT cell = {10, 100, 130, 141}, upper, lower;
    kstConvertTrack::GetCellRects(cell, upper, lower);
    // The halves are inset by 3 pixels at each side, 10 to 13 and 130 to 127, while the height is
    // used in full: 41 = 21 + 20, with the odd pixel in the upper half.
    EXPECT_EQ(upper.left, 13);
    EXPECT_EQ(upper.right, 127);
    EXPECT_EQ(upper.bottom - upper.top, 21);
    EXPECT_EQ(lower.top, upper.bottom);
    EXPECT_EQ(lower.bottom - lower.top, 20);
}

TEST_F(ListViewTest, TheStreamMarkersShowTheModesInTheirColours)
{
    const struct {
        int video, audio;
        COLORREF videoColour, audioColour;
    } cases[] = {
        {1, 2, RGB(255, 0, 0), RGB(0, 255, 0)},
        {4, 8, RGB(255, 255, 0), RGB(0, 0, 255)},
        {4, 0, RGB(255, 255, 0), RGB(255, 255, 0)},  // the audio keeps the video's colour
        {0, 0, RGB(255, 255, 255), RGB(255, 255, 255)},
    };
    kstConvertTrack track;
    track.video.file = "C:\\v\\clip.avi";
    for (const auto& c : cases) {
        // The trace number joins both modes: 12, 48, 40 and 0 name the four cases in a failure
        // message.
        SCOPED_TRACE(c.video * 10 + c.audio);
        track.video.mode = c.video;
        track.audio.mode = c.audio;
        MemoryPicture picture(120, 41);
        RECT cell = {0, 0, 120, 41};
        // The second field selects the column: 0 draws the cell with the markers, 2 in the next
        // test the bitrates.
        DrawItemRecord record = {0, 0, picture.dc, &cell, {0, 0}};
        ASSERT_TRUE(track.Draw(&record));
        // Video marker at (53, 5), audio marker at (53, 21): black edges.
        EXPECT_EQ(picture.At(53, 5), RGB(0, 0, 0));
        EXPECT_EQ(picture.At(57, 9), RGB(0, 0, 0));
        // (55, 7) is the middle between the black corners (53, 5) and (57, 9). With both modes 0
        // it stays white, though the black edge is still drawn.
        EXPECT_EQ(picture.At(55, 7), c.videoColour);
        EXPECT_EQ(picture.At(53, 21), RGB(0, 0, 0));
        // The audio marker repeats the video marker 16 rows lower, so its middle is at 7 + 16 =
        // 23.
        EXPECT_EQ(picture.At(55, 23), c.audioColour);
    }
}

TEST_F(ListViewTest, TheBitrateCellShowsKilobitsAndNothingForZero)
{
    kstConvertTrack track;
    const struct {
        int video, audio;
        bool upperInked, lowerInked;
    } cases[] = {{999, 0, true, false}, {0, 224000, false, true}, {0, 0, false, false}};
    // One track serves all the cases, so both bitrates are set each time, and a new picture keeps
    // the ink of one case out of the next.
    for (const auto& c : cases) {
        track.video.bitrate = c.video;
        track.audio.bitrate = c.audio;
        MemoryPicture picture(100, 41);
        RECT cell = {0, 0, 100, 41}, upper, lower;
        kstConvertTrack::GetCellRects(cell, upper, lower);
        DrawItemRecord record = {0, 2, picture.dc, &cell, {0, 0}};
        ASSERT_TRUE(track.Draw(&record));
        EXPECT_EQ(picture.Inked(upper) > 0, c.upperInked) << c.video;
        EXPECT_EQ(picture.Inked(lower) > 0, c.lowerInked) << c.audio;
    }
    // 999 bit/s is shown as "0 Kb/s", as wide as that text.
    track.video.bitrate = 999;
    track.audio.bitrate = 0;
    MemoryPicture shown(100, 41), expected(100, 41);
    RECT cell = {0, 0, 100, 41}, upper, lower;
    kstConvertTrack::GetCellRects(cell, upper, lower);
    DrawItemRecord record = {0, 2, shown.dc, &cell, {0, 0}};
    track.Draw(&record);
    DrawTextA(expected.dc, "0 Kb/s", -1, &upper, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX | DT_RIGHT | DT_BOTTOM);
    // This compares the number of inked pixels, not their places. It also shows that the cell is
    // left blank for a bitrate of 0, not for one that merely rounds down to 0 kilobits.
    EXPECT_EQ(shown.Inked(upper), expected.Inked(upper));
}

TEST_F(ListViewTest, ThreeRowsInTheListViewUnderTheXServer)
{
    INITCOMMONCONTROLSEX init = {sizeof(init), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&init);
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(WS_EX_TOPMOST, AfxRegisterWndClass(0), "convert list", WS_POPUP | WS_VISIBLE, 50, 50,
                                460, 200, nullptr, nullptr));
    nDataList list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 460, 200), &parent, 1249));
    nListCtrl::InitReportView(&list, false);
    // The program's lists are skinned: the rows draw themselves.
    COLORREF colours[nListCtrl::SKIN_COLOR_COUNT];
    // The array has no initial values, so every entry gets a colour before single ones are
    // replaced.
    for (COLORREF& colour : colours)
        colour = RGB(0x33, 0x33, 0x33);
    colours[nListCtrl::SKIN_TEXT] = RGB(0xE6, 0xE6, 0xE6);
    colours[nListCtrl::SKIN_GRID_DELTA] = 0;
    list.SetSkinColors(colours);
    list.SetBkColor(RGB(0x33, 0x33, 0x33));
    const int widths[] = {120, 100, 50, 70, 100};
    for (int i = 0; i < 5; ++i)
        list.AddColumn(2312 + i, widths[i], i == 3 ? LVCFMT_CENTER : LVCFMT_LEFT, i);
    // Rows as tall as the list thumbnail.
    HIMAGELIST rows = ImageList_Create(1, 44, ILC_COLOR24, 1, 0);
    // In report view the height of the small image list sets the row height, so images 1 pixel
    // wide and 44 high are enough.
    ListView_SetImageList(list.GetSafeHwnd(), rows, LVSIL_SMALL);
    const int modes[3][2] = {{1, 1}, {2, 2}, {4, 8}};
    const char* names[] = {"C:\\v\\first.avi", "C:\\v\\second.mpg", "C:\\v\\third.vob"};
    for (int i = 0; i < 3; ++i)
        Add(names[i], 60.0 * (i + 1));
    for (int i = 0; i < 3; ++i) {
        module.m_Tracks.GetAtIndex(i)->video.mode = modes[i][0];
        module.m_Tracks.GetAtIndex(i)->audio.mode = modes[i][1];
    }
    // The view is attached after the rows and their modes are in place, so its first painting
    // already has the final markers.
    module.m_Tracks.AddClient(&list, true);
    parent.UpdateWindow();
    list.UpdateWindow();
    MSG msg;
    // About 400 ms of message handling lets the list paint before the shot. PeekMessage does not
    // wait, so the loop ends even when no message comes.
    for (int i = 0; i < 20; ++i) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(20);
    }
    const std::string shot = mvxtest::fixturePath("convert", "module/out/convert_list.bmp");
    mvxtest::SaveWindowShot(list.GetSafeHwnd(), shot);
    // The markers of the three rows are in the picture.
    const std::vector<std::uint8_t> bmp = mvxtest::readWholeFile(shot);
    ASSERT_GT(bmp.size(), 54u);
    auto has = [&](COLORREF c) {
        // The scan starts after the 54 header bytes (14 + 40) and steps by whole 24-bit pixels,
        // blue first. It relies on rows without padding: 460 pixels take 1380 bytes, already a
        // multiple of four.
        for (size_t i = 54; i + 2 < bmp.size(); i += 3)
            if (bmp[i] == GetBValue(c) && bmp[i + 1] == GetGValue(c) && bmp[i + 2] == GetRValue(c))
                return true;
        return false;
    };
    // Red comes from mode 1, green from mode 2 and blue from the third row's audio mode 8; the
    // yellow of its video mode 4 is not looked for.
    EXPECT_TRUE(has(RGB(255, 0, 0)));
    EXPECT_TRUE(has(RGB(0, 255, 0)));
    EXPECT_TRUE(has(RGB(0, 0, 255)));
    // The module outlives this local list, so the view is detached before its window goes;
    // otherwise the tracks would keep a client without a window.
    module.m_Tracks.AddClient(&list, false);
    list.DestroyWindow();
    parent.DestroyWindow();
    ImageList_Destroy(rows);
}

TEST_F(ListViewTest, TheContextMenuOffersCropOnlyInThePerTrackCropMode)
{
    kstConvertTrack* track = Add("C:\\v\\a.avi", 10);
    CPreprocessing* pre = module.m_Profile.GetCurrentPreprocessing();
    for (int mode : {CStandardCrop::OneToOne, CStandardCrop::PerTrack}) {
        pre->m_StandardCrop.mode = mode;
        // The menu is built anew for each mode, after the mode is set, and the caller has to
        // destroy it.
        HMENU menu = track->BuildContextMenu();
        std::vector<UINT> ids;
        for (int i = 0; i < GetMenuItemCount(menu); ++i)
            ids.push_back(GetMenuItemID(menu, i));
        DestroyMenu(menu);
        // GetMenuItemID gives 0 for a separator, hence the 0 among the commands. The crop command
        // 2279 belongs in second place.
        std::vector<UINT> expected = {1082, 2280, 1222, 1095, 0, 2258, 2304, 1081};
        if (mode == CStandardCrop::PerTrack)
            expected.insert(expected.begin() + 1, 2279);
        EXPECT_EQ(ids, expected) << mode;
    }
    // A click makes the row the one the track commands act on.
    MouseItemRecord click = {0, 2, WM_LBUTTONUP, 0, 10, 5};
    // The click returns false although it has taken effect, so the result does not tell whether
    // the row was recorded.
    EXPECT_FALSE(track->OnMouse(&click));
    EXPECT_EQ(module.m_pClickedTrack, track);
    MouseItemRecord hover = {0, 0, WM_SETCURSOR, 0, 20, 5};
    // In the first column the cursor message is answered at x = 20 but left alone at x = 60.
    EXPECT_TRUE(track->OnMouse(&hover));
    hover.x = 60;
    EXPECT_FALSE(track->OnMouse(&hover));
}

TEST_F(ListViewTest, SortingComparesTheShownTexts)
{
    Add("C:\\v\\b.avi", 30);
    Add("C:\\v\\c.avi", 10);
    Add("C:\\v\\a.avi", 20);
    // Sorts the list in place and joins the names, so each call starts from the order the previous
    // one left.
    auto order = [&](int column) {
        module.m_Tracks.Sort(column);
        std::string names;
        for (int i = 0; i < module.m_Tracks.GetCount(); ++i)
            names += module.m_Tracks.GetAtIndex(i)->destName;
        return names;
    };
    EXPECT_EQ(order(0), "abc");
    // The lengths are 10 for c, 20 for a and 30 for b.
    EXPECT_EQ(order(3), "cab");  // by the length text
    // The length sort left c in front, so "abc" here takes a real reordering.
    EXPECT_EQ(order(4), "abc");
    // Columns 1 and 2 hold the same text in every row: all rows compare equal.
    for (int column : {1, 2})
        EXPECT_EQ(module.m_Tracks.GetAtIndex(0)->Compare(module.m_Tracks.GetAtIndex(2), column), 0);
}

TEST_F(ListViewTest, TotalsAndStartTimesFollowTheList)
{
    EXPECT_DOUBLE_EQ(module.m_TotalLength, 0.0);
    EXPECT_EQ(module.m_TotalSize, 0);
    Add("C:\\v\\a.avi", 10);
    Add("C:\\v\\b.avi", 20);
    Add("C:\\v\\c.avi", 30);
    EXPECT_DOUBLE_EQ(module.m_TotalLength, 60.0);
    // Media times count units of 100 ns: 60 s are 600,000,000. The third track starts after 10 +
    // 20 s, at 300,000,000.
    EXPECT_EQ(module.m_Profile.TotalMediaTime, 600000000LL);
    int64_t sizes = 0;
    for (int i = 0; i < 3; ++i)
        sizes += module.m_Tracks.GetAtIndex(i)->estimatedSize;
    // Without this check, a total of 0 would match three estimates of 0.
    EXPECT_GT(sizes, 0);
    EXPECT_EQ(module.m_TotalSize, sizes);
    EXPECT_EQ(module.m_Tracks.GetAtIndex(2)->startTime, 300000000LL);
    // Removing the first row moves the others forward by its length.
    module.m_Tracks.Select(0, true, 0);
    // The command removes the selected row; b then starts at 0 and c after b's 20 s.
    Command(module, 1081);
    ASSERT_EQ(module.m_Tracks.GetCount(), 2);
    EXPECT_EQ(module.m_Tracks.GetAtIndex(0)->startTime, 0);
    EXPECT_EQ(module.m_Tracks.GetAtIndex(1)->startTime, 200000000LL);
    EXPECT_DOUBLE_EQ(module.m_TotalLength, 50.0);
    EXPECT_EQ(Update(module, 1251).text, "00:00:50");
}

TEST_F(ListViewTest, TheProfileDropDownListsEveryFormatWithItsProfiles)
{
    // Only DVD profiles among the MPEG ones: the VCD and SVCD headers stay.
    nArray<MPEGProfile*>& mpeg = module.m_Profile.MPEGProfiles;
    // Walking from the end keeps the indexes still to be visited valid after RemoveAt. The array
    // holds plain pointers, so the profile is deleted before its slot goes.
    for (int i = mpeg.GetSize() - 1; i >= 0; --i)
        if (mpeg[i]->root != 83) {
            delete mpeg[i];
            mpeg.RemoveAt(i);
        }
    // At least one DVD profile must remain, or the count under the header and the check of rows[3]
    // would have nothing to test.
    ASSERT_GT(mpeg.GetSize(), 0);
    const nArray<kstConvertModule::ProfileRow> rows = module.BuildProfileRows();
    std::vector<int> headers;
    int profilesUnder = 0;
    for (int i = 0; i < rows.GetSize(); ++i) {
        if (rows[i].index < 0) {
            EXPECT_EQ(rows[i].itemData, 4248u);
            headers.push_back(rows[i].format);
        } else {
            EXPECT_EQ(rows[i].itemData, 1u);
            // A profile row must carry the format of the latest header, so the list has to begin
            // with a header.
            EXPECT_EQ(rows[i].format, headers.back());
            if (rows[i].format == 83)
                ++profilesUnder;
        }
    }
    EXPECT_EQ(headers, (std::vector<int>{50, 82, 83, 128, 512, 2048, 4096, 256}));
    EXPECT_EQ(rows[0].text, CString("- VCD -"));
    EXPECT_EQ(rows[1].text, CString("- SVCD -"));
    EXPECT_EQ(rows[1].index, -1);
    EXPECT_EQ(rows[2].text, CString("- DVD -"));
    EXPECT_EQ(profilesUnder, mpeg.GetSize());
    // With no VCD or SVCD profiles left, rows 0 to 2 are headers and row 3 is the first DVD
    // profile.
    EXPECT_EQ(rows[3].index, 0);
}

}  // namespace
