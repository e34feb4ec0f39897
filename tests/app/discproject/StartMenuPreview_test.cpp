// The start menu's preview dialog: the menu drawn when the dialog shows,
// which thumbnail a point names, the hand cursor over thumbnails, and a
// click that edits a track's title through to the menu and its preview.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "DiscProjectEditorsResource.h"
#include "DiscTestSupport.h"
#include "ProcessUtilities.h"
#include "dlgArchiveStartMenu.h"
#include "kstArchiveMenu.h"
#include "nDib.h"
#include "nFilePath.h"
#include "nLogger.h"

using namespace disctest;

namespace {

// A track whose title the menu's titles array points at.
class TitledTrack : public iArchiveTrack {
public:
    explicit TitledTrack(const char* title, BYTE green) : m_Title(title)
    {
        m_Picture = nDib::New();
        std::vector<BYTE> pixels(32 * 32 * 3, 0);
        for (size_t i = 0; i < pixels.size(); i += 3)
            pixels[i + 1] = green;
        m_Picture->Create(32, 32, 24, pixels.data());
    }
    virtual ~TitledTrack() { m_Picture->Release(); }
    const char* GetTitle() override { return m_Title; }
    iDib* GetThumbnail() override { return m_Picture; }
    CString m_Title;
    nDib* m_Picture;
};

class ScriptedPreview : public dlgArchiveStartMenu {
public:
    bool EditTrack(const char* file, iDib* thumbnail, CString* title, CDVDSource*) override
    {
        edited.push_back(file);
        seenTitle = *title;
        seenThumbnail = thumbnail;
        if (!newTitle)
            return false;
        *title = newTitle;
        return true;
    }
    std::vector<std::string> edited;
    CString seenTitle;
    iDib* seenThumbnail = nullptr;
    const char* newTitle = nullptr;
};

struct Menu {
    explicit Menu(const char* folder = "preview") : host(folder)
    {
        for (int i = 0; i < 3; ++i) {
            tracks.emplace_back(new TitledTrack(("Track " + std::to_string(i + 1)).c_str(), 255));
            paths.emplace_back(new nFilePath(("C:\\in\\track" + std::to_string(i + 1) + ".mpg").c_str()));
        }
        ThumbSourceArray sources;
        TitleArray titles;
        FilePathArray pathArray;
        DvdSourceArray dvds;
        for (size_t i = 0; i < tracks.size(); ++i) {
            sources.Add(tracks[i].get());
            titles.Add(&tracks[i]->m_Title);
            pathArray.Add(paths[i].get());
            dvds.Add(nullptr);
        }
        menu.m_Background = In("red.png").c_str();
        // The test host's editor answers at once; the arrays stay with the menu.
        menu.Edit(&sources, &dvds, &pathArray, 2, 1, &titles);
    }
    TestHost host;
    std::vector<std::unique_ptr<TitledTrack>> tracks;
    std::vector<std::unique_ptr<nFilePath>> paths;
    kstArchiveMenu menu;
};

// The preview's centre of thumbnail i in the dialog's client coordinates,
// and a point whose picture column is the thumbnail's left edge.
struct Geometry {
    Geometry(HWND dialog, kstArchiveMenu& menu, int i)
    {
        HWND placeholder = ::GetDlgItem(dialog, IDC_MENU_PLACEHOLDER);
        RECT area;
        ::GetWindowRect(placeholder, &area);
        ::MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&area), 2);
        RECT client;
        ::GetClientRect(placeholder, &client);
        sx = static_cast<double>(menu.m_pPicture->width) / client.right;
        sy = static_cast<double>(menu.m_pPicture->height) / client.bottom;
        menu.m_pPicture->GetThumbRect(&thumb, 2, i, true);
        left = area.left;
        top = area.top;
        centre.x = left + static_cast<int>((thumb.left + thumb.right) / 2 / sx);
        centre.y = top + static_cast<int>((thumb.top + thumb.bottom) / 2 / sy);
        // Preview coordinates (relative to the area) of the thumbnail centre.
        inPreview.x = centre.x - left;
        inPreview.y = centre.y - top;
    }
    int ColumnOf(int x) const { return static_cast<int>((x - left) * sx); }
    double sx, sy;
    RECT thumb;
    int left, top;
    POINT centre, inPreview;
};

COLORREF PreviewPixel(dlgArchiveStartMenu& dialog, POINT at)
{
    return ::GetPixel(dialog.PreviewDC(), at.x, at.y);
}

// A checksum of the whole preview picture.
unsigned long PreviewSum(dlgArchiveStartMenu& dialog)
{
    HDC dc = dialog.PreviewDC();
    HBITMAP bitmap = static_cast<HBITMAP>(::GetCurrentObject(dc, OBJ_BITMAP));
    BITMAP info = {};
    ::GetObjectA(bitmap, sizeof(info), &info);
    BITMAPINFO header = {};
    header.bmiHeader.biSize = sizeof(header.bmiHeader);
    header.bmiHeader.biWidth = info.bmWidth;
    header.bmiHeader.biHeight = info.bmHeight;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    std::vector<DWORD> pixels(static_cast<size_t>(info.bmWidth) * info.bmHeight);
    ::GetDIBits(dc, bitmap, 0, info.bmHeight, pixels.data(), &header, DIB_RGB_COLORS);
    unsigned long sum = 0;
    for (DWORD p : pixels)
        sum = sum * 31 + p;
    return sum;
}

// The dialog on the menu, shown: its window, null when it was not made.
HWND ShowPreview(ScriptedPreview& dialog, Menu& m)
{
    dialog.m_pMenu = &m.menu;
    if (!dialog.Create(IDD_START_MENU, nullptr))
        return nullptr;
    dialog.ShowWindow(SW_SHOW);
    PumpMessages(true);
    return dialog.GetSafeHwnd();
}

}  // namespace

TEST(StartMenuPreview, DrawnWhenShownWithHitsAndHandOverThumbnails)
{
    nLogger log;
    Menu m;
    ScriptedPreview dialog;
    dialog.m_pMenu = &m.menu;
    ASSERT_TRUE(dialog.Create(IDD_START_MENU, nullptr));
    HWND d = dialog.GetSafeHwnd();
    EXPECT_EQ(PreviewPixel(dialog, POINT{2, 2}), RGB(0, 0, 0)) << "black until shown";
    dialog.ShowWindow(SW_SHOW);
    PumpMessages(true);
    ASSERT_NE(m.menu.m_pPicture, nullptr) << "rendered without pressing Preview";

    Geometry g(d, m.menu, 1);
    COLORREF background = PreviewPixel(dialog, POINT{3, 3});
    EXPECT_GT(GetRValue(background), 200)
        << std::hex << background << " picture " << ::GetPixel(m.menu.m_pPicture->dc, 10, 10) << " "
        << m.menu.m_Background.GetPath() << " " << (log.GetCount() ? log.GetItem(0)->GetText(0) : "");
    EXPECT_LT(GetGValue(background), 60);
    COLORREF thumb = PreviewPixel(dialog, g.inPreview);
    EXPECT_LT(GetRValue(thumb), 60);
    EXPECT_GT(GetGValue(thumb), 200);
    // On the screen too, where the placeholder frame stood.
    ::UpdateWindow(d);
    HDC screen = ::GetDC(d);
    COLORREF shown = ::GetPixel(screen, g.centre.x, g.centre.y);
    ::ReleaseDC(d, screen);
    if (shown != CLR_INVALID)
        EXPECT_GT(GetGValue(shown), 200);

    EXPECT_EQ(dialog.HitTest(g.centre.x, g.centre.y), 1);
    HCURSOR hand = ::LoadCursor(nullptr, IDC_HAND);
    ::SendMessageA(d, WM_MOUSEMOVE, 0, MAKELPARAM(g.centre.x, g.centre.y));
    EXPECT_EQ(::GetCursor(), hand);
    ::SendMessageA(d, WM_MOUSEMOVE, 0, MAKELPARAM(g.left + 1, g.top + 1));
    EXPECT_NE(::GetCursor(), hand);
    // At the picture's own size every dialog point is one picture point:
    // the left edge itself is no hit, the point right of it is.
    HWND placeholder = ::GetDlgItem(d, IDC_MENU_PLACEHOLDER);
    ::MoveWindow(placeholder, g.left, g.top, m.menu.m_pPicture->width, m.menu.m_pPicture->height, FALSE);
    Geometry unscaled(d, m.menu, 1);
    EXPECT_EQ(unscaled.sx, 1.0);
    EXPECT_EQ(dialog.HitTest(g.left + unscaled.thumb.left, unscaled.centre.y), -1);
    EXPECT_EQ(dialog.HitTest(g.left + unscaled.thumb.left + 1, unscaled.centre.y), 1);
    EXPECT_EQ(dialog.HitTest(unscaled.centre.x, g.top + unscaled.thumb.top), -1);
    EXPECT_EQ(dialog.HitTest(g.left + 1, g.top + 1), -1);
    Geometry first(d, m.menu, 0), last(d, m.menu, 2);
    EXPECT_EQ(dialog.HitTest(first.centre.x, first.centre.y), 0);
    EXPECT_EQ(dialog.HitTest(last.centre.x, last.centre.y), 2);

    dialog.DestroyWindow();
}

TEST(StartMenuPreview, AClickEditsTheTrackAndRefreshesThePreview)
{
    nLogger log;
    Menu m;
    ScriptedPreview dialog;
    HWND d = ShowPreview(dialog, m);
    ASSERT_NE(d, nullptr);
    Geometry g(d, m.menu, 1);

    // Confirmed without a change: the title stays.
    ::SendMessageA(d, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(g.centre.x, g.centre.y));
    ASSERT_EQ(dialog.edited.size(), 1u);
    EXPECT_EQ(dialog.edited[0], "C:\\in\\track2.mpg");
    EXPECT_STREQ(dialog.seenTitle, "Track 2");
    EXPECT_EQ(dialog.seenThumbnail, m.tracks[1]->m_Picture);
    EXPECT_STREQ(m.tracks[1]->m_Title, "Track 2");

    const unsigned long before = PreviewSum(dialog);
    dialog.newTitle = "Renamed";
    ::SendMessageA(d, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(g.centre.x, g.centre.y));
    EXPECT_STREQ(m.tracks[1]->m_Title, "Renamed");
    EXPECT_NE(PreviewSum(dialog), before) << "the new title reached the preview";
    // Beside every thumbnail nothing opens.
    ::SendMessageA(d, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(g.left + 1, g.top + 1));
    EXPECT_EQ(dialog.edited.size(), 2u);

    // The disc-project module's menu has no track details: nothing opens.
    Menu bare("preview_bare");
    ThumbSourceArray sources;
    sources.Append(bare.menu.m_Sources);
    bare.menu.Edit(&sources, nullptr, nullptr, 2, 1, nullptr);
    dialog.m_pMenu = &bare.menu;
    bare.menu.RefreshPreview();
    ::SendMessageA(d, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(g.centre.x, g.centre.y));
    EXPECT_EQ(dialog.edited.size(), 2u);
    dialog.DestroyWindow();
}

// What the window shows at a point of its client area (CLR_INVALID where
// nothing can be read).
COLORREF ShownPixel(HWND window, POINT at)
{
    ::UpdateWindow(window);
    HDC screen = ::GetDC(window);
    COLORREF shown = ::GetPixel(screen, at.x, at.y);
    ::ReleaseDC(window, screen);
    return shown;
}

TEST(StartMenuPreview, EveryRefreshedPictureReachesTheScreen)
{
    nLogger log;
    Menu m;
    ScriptedPreview dialog;
    HWND d = ShowPreview(dialog, m);
    ASSERT_NE(d, nullptr);
    Geometry g(d, m.menu, 0);
    const POINT corner = {g.left + 3, g.top + 3};
    const COLORREF first = ShownPixel(d, corner);
    if (first == CLR_INVALID)
        GTEST_SKIP() << "the window's pixels cannot be read here";
    EXPECT_GT(GetRValue(first), 200) << std::hex << first;

    // A new background, as a picture chosen in the dialog gives.
    m.menu.m_Background = In("seed.bmp").c_str();
    m.menu.RefreshPreview();
    PumpMessages(true);
    const COLORREF second = ShownPixel(d, corner);
    EXPECT_LT(GetRValue(second), 60) << std::hex << second;
    EXPECT_GT(GetBValue(second), 200) << std::hex << second;
    dialog.DestroyWindow();
}

TEST(StartMenuPreview, APlaceholderOfNoSizeHitsNothing)
{
    nLogger log;
    Menu m;
    ScriptedPreview dialog;
    dialog.m_pMenu = &m.menu;
    ASSERT_TRUE(dialog.Create(IDD_START_MENU, nullptr));
    m.menu.RefreshPreview();
    ::MoveWindow(::GetDlgItem(dialog.GetSafeHwnd(), IDC_MENU_PLACEHOLDER), 10, 10, 0, 0, FALSE);
    EXPECT_EQ(dialog.HitTest(10, 10), -1);
    EXPECT_EQ(dialog.HitTest(0, 0), -1);
    dialog.DestroyWindow();
}
