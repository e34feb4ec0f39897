// A skin that lacks pictures or holds damaged ones: every refused picture is
// logged with its file and reason, the skin says it is incomplete, and the
// controls keep the size their layout gave them instead of shrinking to
// nothing. The skin is a copy of the tests' German skin with one file hurt.
#include <gtest/gtest.h>

#include "CSkinPanel.h"
#include "SkinManager.h"
#include "SkinTestFolder.h"
#include "nLogger.h"

#include <commctrl.h>

#include <string>

namespace {

enum class Damage { Remove, Empty, Garbage };

// The tests' German skin copied into the scratch folder as "hurt", with
// one of its files removed, emptied or overwritten with bytes that are no
// bitmap.
void MakeHurtSkin(const SkinTestFolder& skins, const std::string& file, Damage damage)
{
    const std::string source = SkinTestFolder::BuildSkinsFolder() + "\\german_pro_tv";
    skins.MakeFolder("hurt");
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((source + "\\*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            CopyFileA((source + "\\" + found.cFileName).c_str(),
                      skins.File("hurt\\" + std::string(found.cFileName)).c_str(), FALSE);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    const std::string path = skins.File("hurt\\" + file);
    if (damage == Damage::Remove)
        DeleteFileA(path.c_str());
    else
        skins.WriteText("hurt\\" + file, damage == Damage::Empty ? "" : "BM this is not a bitmap at all");
}

bool LogHas(nLogger& log, const std::string& text)
{
    for (int i = 0; i < log.GetCount(); ++i)
        if (std::string(log.GetItem(i)->GetText(0)).find(text) != std::string::npos)
            return true;
    return false;
}

}  // namespace

TEST(SkinFaults, EveryRefusedPictureIsLoggedWithItsFileAndReason)
{
    const struct {
        const char* file;
        Damage damage;
        const char* reason;
        const char* panel;  // the element that loads it, or null for LoadSkin
    } cases[] = {
        {"slider.bmp", Damage::Remove, "slider.bmp: missing", nullptr},
        {"check_DOWN.bmp", Damage::Garbage, "check_DOWN.bmp: not a readable bitmap", nullptr},
        {"foreground.bmp", Damage::Empty, "foreground.bmp: empty file", nullptr},
        {"tabs_ZONES.bmp", Damage::Empty, "tabs_ZONES.bmp: empty file", "tabs"},
        {"tabs.bmp", Damage::Garbage, "tabs.bmp: not a readable bitmap", "tabs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        nLogger log;
        SkinTestFolder skins;
        MakeHurtSkin(skins, c.file, c.damage);
        SkinManager manager;
        ASSERT_TRUE(manager.Init(skins.Path().c_str()));
        // The skin is still used: what it has is drawn.
        ASSERT_TRUE(manager.LoadSkin("hurt"));
        if (c.panel) {
            EXPECT_TRUE(manager.IsComplete());
            manager.GetNamedSet(c.panel);
        } else {
            EXPECT_FALSE(manager.IsComplete());
            ASSERT_EQ(manager.GetRefusedPictures().GetCount(), 1);
            EXPECT_NE(std::string(manager.GetRefusedPictures()[0]).find(c.reason), std::string::npos)
                << manager.GetRefusedPictures()[0];
            EXPECT_TRUE(LogHas(log, "Skin hurt is incomplete"));
        }
        EXPECT_TRUE(LogHas(log, std::string("Skin hurt: picture refused, ")));
        EXPECT_TRUE(LogHas(log, c.reason));
    }
}

TEST(SkinFaults, AnIntactSkinIsCompleteAndAMissingOneSaysWhy)
{
    nLogger log;
    SkinManager manager;
    ASSERT_TRUE(manager.Init(SkinTestFolder::BuildSkinsFolder().c_str()));
    ASSERT_TRUE(manager.LoadSkin("german_pro_tv"));
    EXPECT_TRUE(manager.IsComplete());
    EXPECT_FALSE(LogHas(log, "picture refused"));
    EXPECT_FALSE(manager.LoadSkin("no_such_skin"));
    EXPECT_NE(std::string(manager.GetLoadProblem()).find("no_such_skin"), std::string::npos)
        << manager.GetLoadProblem();
}

TEST(SkinFaults, ControlsWithoutTheirPictureKeepTheirLayoutSize)
{
    nLogger log;
    SkinTestFolder skins;
    MakeHurtSkin(skins, "tabs.bmp", Damage::Garbage);
    DeleteFileA(skins.File("hurt\\slider.bmp").c_str());
    SkinManager manager;
    ASSERT_TRUE(manager.Init(skins.Path().c_str()));
    ASSERT_TRUE(manager.LoadSkin("hurt"));

    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "faults", WS_POPUP, 0, 0, 500, 200, nullptr, nullptr));
    HWND strip = CreateWindowExA(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, 12, 8, 330, 34, parent.m_hWnd,
                                 reinterpret_cast<HMENU>(1202), nullptr, nullptr);
    InitCommonControls();
    HWND trackbar = CreateWindowExA(0, TRACKBAR_CLASSA, "", WS_CHILD | WS_VISIBLE, 12, 60, 300, 21, parent.m_hWnd,
                                    reinterpret_cast<HMENU>(1024), nullptr, nullptr);
    ASSERT_NE(trackbar, nullptr);
    manager.SkinWindow(&parent, false);
    ASSERT_NE(manager.CreatePanel(strip, "tabs"), nullptr);

    RECT r;
    GetClientRect(strip, &r);
    EXPECT_EQ(r.right, 330);
    EXPECT_EQ(r.bottom, 34);
    GetClientRect(trackbar, &r);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 21);
    // The zones still work: the tab strip stays usable.
    EXPECT_GT(manager.GetNamedSet("tabs")->GetZoneCount(), 0);
    parent.DestroyWindow();
}
