// The start menu: its files, picture sizes and text rectangles, the DVD
// buttons over the thumbnails, its saved form and its commands.
#include <gtest/gtest.h>

#include <string>

#include "DiscTestSupport.h"
#include "kstArchiveMenu.h"
#include "nArchive.h"
#include "nLogger.h"

using namespace disctest;

namespace {

// Drops the text it is given. Once installed as the presenter, it keeps errors raised while
// rendering from being shown.
void QuietErrors(const char*) {}

// RECT has no comparison operator, so the four edges are compared one by one.
bool Equal(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST(StartMenu, RenderNamesItsFilesAndSizesItsPicture)
{
    nLogger::SetErrorPresenter(QuietErrors);
    nLogger log;
    TestHost host("menu_names");
    // Type 0 expects a picture 352 wide, while types 1, 2 and 7 expect 704. Standard 1 gives 576
    // or 288 lines, and standards 0 and 2 give 480 or 240. A program stream file is expected for
    // types 0 and 1 but not for 2 and 7.
    struct Case {
        int type, tv, width, height;
        bool programStream;
    } cases[] = {{2, 1, 704, 576, false}, {2, 2, 704, 480, false}, {1, 1, 704, 576, true}, {1, 0, 704, 480, true},
                 {1, 2, 704, 480, true},  {0, 1, 352, 288, true},  {0, 2, 352, 240, true}, {7, 1, 704, 576, false}};
    for (const Case& c : cases) {
        kstArchiveMenu menu;
        menu.m_ProjectType = c.type;
        menu.m_TVStandard = c.tv;
        EXPECT_EQ(menu.Render(false), 0);
        ASSERT_NE(menu.m_pPicture, nullptr);
        EXPECT_EQ(menu.m_pPicture->width, c.width) << c.type << "/" << c.tv;
        EXPECT_EQ(menu.m_pPicture->height, c.height) << c.type << "/" << c.tv;
        std::string video = menu.m_MenuVideoFile.GetPath();
        // Searching backwards from position 0 can match at the very start or not at all, so a
        // result of 0 means the path begins with the host's temp folder and "menu_".
        EXPECT_EQ(video.rfind(host.m_Temp + "\\menu_", 0), 0u) << video;
        EXPECT_EQ(video.substr(video.size() - 4), ".m2v");
        EXPECT_EQ(menu.m_MenuProgramFile.IsEmpty(), !c.programStream);
        // GetMenuFile follows the project type: the program stream where there is one, the bare
        // video file for type 2. Type 7 takes neither branch, so its answer is left open.
        if (c.programStream)
            EXPECT_STREQ(menu.GetMenuFile(), menu.m_MenuProgramFile);
        else if (c.type == 2)
            EXPECT_STREQ(menu.GetMenuFile(), video.c_str());
    }
}

TEST(StartMenu, HeaderAndFooterRectanglesAndVcdPointSizes)
{
    // Both rectangles are 680 wide and 57 high. The header starts 20 lines from the top, and the
    // footer ends 30 lines above the bottom, at 576 - 30 = 546.
    EXPECT_TRUE(Equal(kstArchiveMenu::HeaderRect(704, 576), RECT{8, 20, 688, 77}));
    EXPECT_TRUE(Equal(kstArchiveMenu::FooterRect(704, 576), RECT{8, 489, 688, 546}));
    // The size is halved for a 288 line picture, 16 to 8, and kept for one of 480 lines.
    EXPECT_EQ(kstArchiveMenu::LabelPointSize(16, 288), 8);
    EXPECT_EQ(kstArchiveMenu::LabelPointSize(16, 480), 16);
    kstArchiveMenu menu;
    EXPECT_EQ(menu.m_Header.FontSize, 16);
    EXPECT_EQ(menu.m_Title.FontSize, 16);
    EXPECT_STREQ(menu.m_Footer.Font.lfFaceName, "Arial");
    EXPECT_EQ(menu.m_Header.Color, RGB(255, 255, 255));
    // A negative lfHeight asks for a character height, so the larger font has the smaller number.
    // The FontSize fields are both 16 and cannot tell the two fonts apart.
    EXPECT_LT(menu.m_Title.Font.lfHeight, menu.m_Header.Font.lfHeight) << "40 points against 20";
}

TEST(StartMenu, ButtonsCoverTheThumbnailsAndWrapAround)
{
    // A missing list is an error and returns 1. Counts of 0 and 11 return 0 but add no button, so
    // a caller has to look at the list and not just at the result.
    EXPECT_EQ(AddMenuButtons(nullptr, 2), 1);
    std::vector<DvdMenuButton> buttons;
    EXPECT_EQ(AddMenuButtons(&buttons, 11), 0);
    EXPECT_EQ(AddMenuButtons(&buttons, 0), 0);
    EXPECT_TRUE(buttons.empty());
    EXPECT_EQ(AddMenuButtons(&buttons, 3), 0);
    ASSERT_EQ(buttons.size(), 3u);
    // Buttons are numbered from 1 and wrap: up from button 1 leads to 3, and down from 3 leads to
    // 1.
    const int up[] = {3, 1, 2}, down[] = {2, 3, 1};
    for (int i = 0; i < 3; ++i) {
        const DvdMenuButton& b = buttons[static_cast<size_t>(i)];
        // The layout number is the count of thumbnails less one, so three buttons use layout 2.
        RECT r = MenuPicture::LayoutRect(2, i);
        EXPECT_TRUE(Equal(RECT{b.x0, b.y0, b.x1, b.y1}, r)) << i;
        EXPECT_EQ(b.up, up[i]);
        EXPECT_EQ(b.down, down[i]);
        // Left and right name the button itself, so a sideways move stays where it is.
        EXPECT_EQ(b.left, i + 1);
        EXPECT_EQ(b.right, i + 1);
        EXPECT_EQ(b.paint, 128);
        EXPECT_EQ(b.program, 0);
        EXPECT_EQ(b.title, i + 1);
    }
}

TEST(StartMenu, SavedFormReloadsEqual)
{
    TestHost host("menu_saved");
    kstArchiveMenu menu;
    menu.m_ProjectType = 1;
    menu.m_TVStandard = 2;
    menu.m_Background = In("menu704.png").c_str();
    menu.m_Header.Text = "Summer";
    menu.m_Footer.Color = RGB(1, 2, 3);
    menu.m_Title.FontSize = 31;
    const std::string file = Out("menu_saved\\menu.xml");
    iArchive* archive = CreateArchive();
    archive->SetStoring(1);
    // The item name has to be the same here and on loading, or the saved form is not found again.
    archive->SerializeItem("Menu", static_cast<iArchiveMenu*>(&menu));
    ASSERT_TRUE(archive->Save(file.c_str()));
    archive->Release();
    kstArchiveMenu loaded;
    archive = CreateArchive();
    // The file is read first. SetStoring(0) then turns SerializeItem round, so that it fills the
    // menu from the archive.
    ASSERT_TRUE(archive->Load(file.c_str()));
    archive->SetStoring(0);
    archive->SerializeItem("Menu", static_cast<iArchiveMenu*>(&loaded));
    archive->Release();
    EXPECT_EQ(loaded.m_ProjectType, 1);
    EXPECT_EQ(loaded.m_TVStandard, 2);
    EXPECT_STREQ(loaded.m_Background, menu.m_Background);
    EXPECT_STREQ(loaded.m_Header.Text, "Summer");
    EXPECT_EQ(loaded.m_Footer.Color, RGB(1, 2, 3));
    EXPECT_EQ(loaded.m_Title.FontSize, 31);
    // Compares the whole structure byte for byte, including what follows the terminator in
    // lfFaceName.
    EXPECT_EQ(std::memcmp(&loaded.m_Title.Font, &menu.m_Title.Font, sizeof(LOGFONT)), 0);
}

TEST(StartMenu, LongTitlesDrawAndEveryCommandIsHandled)
{
    TestHost host("menu_titles");
    TestTrack track(In("title1.vob"));
    // 300 letters cannot fit legibly across one menu picture. The track is declared before the
    // menu, so it outlives the pointer the menu keeps to it.
    track.m_Title = std::string(300, 'T');
    ArchiveTrackArray tracks;
    tracks.Add(&track);
    kstArchiveMenu menu;
    COLORREF colour = 0;
    // The third argument is where the command puts its answer. Starting from 0 shows that white
    // was really written there.
    EXPECT_TRUE(menu.OnCmdMsg(1241, 0, &colour, nullptr));
    EXPECT_EQ(colour, RGB(255, 255, 255));
    // Even an id such as 54321 with null arguments is reported as handled.
    EXPECT_TRUE(menu.OnCmdMsg(54321, 0, nullptr, nullptr));
    menu.m_ProjectType = 2;
    for (int i = 0; i < tracks.GetSize(); ++i)
        menu.m_Sources.Add(tracks[i]);
    EXPECT_EQ(menu.Render(false), 0) << "a long title draws";
}

TEST(StartMenu, EditTakesTheTracksAndCopiesTheParallelArrays)
{
    TestHost host("menu_edit");
    TestTrack one(In("title1.vob")), two(In("title2.mpg"));
    ThumbSourceArray sources;
    sources.Add(&one);
    sources.Add(&two);
    nFilePath path1("a.mpg"), path2("b.mpg");
    FilePathArray paths;
    paths.Add(&path1);
    paths.Add(&path2);
    CString title1("One"), title2("Two");
    TitleArray titles;
    titles.Add(&title1);
    titles.Add(&title2);
    kstArchiveMenu menu;
    // Decides what Edit returns: true here, false for the cancelled call below.
    host.m_MenuResult = true;
    EXPECT_TRUE(menu.Edit(&sources, nullptr, &paths, 0, 2, &titles));
    EXPECT_EQ(host.m_EditedMenu, &menu);
    EXPECT_EQ(menu.m_ProjectType, 0);
    EXPECT_EQ(menu.m_TVStandard, 2);
    ASSERT_EQ(menu.m_Sources.GetSize(), 2);
    EXPECT_EQ(menu.m_Sources[1], &two);
    EXPECT_EQ(menu.m_pDvdSources, nullptr);
    ASSERT_NE(menu.m_pSourcePaths, nullptr);
    // The array is copied but its elements are pointers, so the copy still leads to the caller's
    // own path and title objects.
    EXPECT_NE(menu.m_pSourcePaths, &paths) << "a copy of its own";
    EXPECT_EQ((*menu.m_pSourcePaths)[0], &path1);
    ASSERT_NE(menu.m_pTitles, nullptr);
    *(*menu.m_pTitles)[1] = "Written through";
    EXPECT_STREQ(title2, "Written through");

    host.m_MenuResult = false;
    // The new arguments replace the old ones even when the dialog is cancelled, so null arrays
    // clear the copies made before.
    EXPECT_FALSE(menu.Edit(&sources, nullptr, nullptr, 2, 1, nullptr)) << "cancelled";
    EXPECT_EQ(menu.m_pSourcePaths, nullptr);
    EXPECT_EQ(menu.m_pTitles, nullptr);
    EXPECT_EQ(paths.GetSize(), 2) << "the caller's arrays stay";
}
