// The skin engine over hand-made skin folders and over the program's own
// generated skins: finding skins, loading their colours and font, placing
// controls, list colours, and the manager of a program without skins.
#include <gtest/gtest.h>

#include "ModalScript.h"
#include "NullSkinManager.h"
#include "SkinColors.h"
#include "SkinManager.h"
#include "SkinTestFolder.h"
#include "nListCtrl.h"

#include <commctrl.h>

#include <string>
#include <vector>

namespace {

// The texts of a message box's static controls.
std::string BoxText(HWND box)
{
    // Walks the direct children of the box and joins the text of its static controls with no
    // separator between them. Text beyond 511 characters is cut to fit the buffer, so callers
    // search the result for a phrase instead of comparing it whole.
    std::string text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[32] = {}, buffer[512] = {};
        GetClassNameA(child, className, sizeof className);
        // The comparison ignores case because Windows treats window class names that way.
        if (lstrcmpiA(className, "Static") == 0) {
            GetWindowTextA(child, buffer, sizeof buffer);
            text += buffer;
        }
    }
    return text;
}

// A top-level window with child windows of the given ids at (1, 1).
class ChildWindows {
public:
    // Uses the system's "Static" class, so no window class has to be registered first. Without
    // WS_VISIBLE neither the parent nor its children appear on the display; the tests need only
    // their rectangles. A child untouched by the code under test stays at {1, 1, 6, 6}, being 5 by
    // 5 pixels in size.
    explicit ChildWindows(std::initializer_list<int> ids)
    {
        parent = CreateWindowExA(0, "Static", "parent", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
        // For a child window the menu argument carries the control id, which GetDlgItem later uses
        // to find the child again.
        for (int id : ids)
            CreateWindowExA(0, "Static", "", WS_CHILD, 1, 1, 5, 5, parent, reinterpret_cast<HMENU>(id), nullptr,
                            nullptr);
        // The code under test takes a CWnd pointer, so the raw handle is wrapped. The handle still
        // belongs to this class, which is why the destructor detaches it before destroying the
        // window; the children go with their parent.
        holder.Attach(parent);
    }
    ~ChildWindows()
    {
        holder.Detach();
        DestroyWindow(parent);
    }
    // Gives the child's rectangle in the parent's client coordinates, the system in which skin
    // positions are written. The id must be one passed to the constructor, otherwise there is no
    // window to measure.
    RECT Placed(int id) const
    {
        RECT r;
        GetWindowRect(GetDlgItem(parent, id), &r);
        // A null source window means screen coordinates, which is what GetWindowRect returns. The
        // RECT is converted as two points, its top left and bottom right corners.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    HWND parent;
    CWnd holder;
};

// Compares all four edges, so a test using it notices a change of size as well as a move.
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// The scan numbers the entries it enumerates and uses that number as the key of a skin. The order
// of entries is up to the file system, so the test repeats the enumeration to learn the expected
// key instead of fixing a number.
TEST(SkinScan, IndexesCountEverySkippedEntryAndOnlyFoldersWithSkinIniAreSkins)
{
    SkinTestFolder skins;
    skins.MakeFolder("pictures_only");  // every picture, no skin.ini
    skins.WriteFlat("pictures_only\\background.bmp", 4, 4, RGB(1, 2, 3));
    skins.MakeFolder("blue");
    skins.WriteText("blue\\skin.ini", "[Common]\r\nFont=Arial\r\n");
    skins.MakeFolder("green.old");  // has an extension: not enumerated
    skins.WriteText("green.old\\skin.ini", "");
    skins.WriteText("loose", "a file, not a folder");

    // The position of "blue" among the entries the scan enumerates.
    int expected = -1, position = 0;
    // The same "*." pattern also yields "." and "..", which take up positions of their own.
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(skins.File("*.").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do {
        std::string entry = found.cFileName;
        // An entry dropped here does not advance the position, while "loose" and "pictures_only"
        // do although they are no skins.
        if (entry != "." && entry != ".." && entry.find('.') != std::string::npos)
            continue;  // "*." is the names without an extension
        // The position is read before it is advanced, so it counts from zero. If the entries came
        // as ".", "..", "blue", "loose", "pictures_only", expected would be 2 and position would
        // end at 5.
        if (entry == "blue")
            expected = position;
        ++position;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // Stops the test if "blue" was not enumerated at all, since -1 would make the lookup below
    // meaningless.
    ASSERT_GE(expected, 0);

    SkinManager manager;
    ASSERT_TRUE(manager.Init(skins.Path().c_str()));
    EXPECT_EQ(manager.GetSkinList().GetCount(), 1);
    CString name;
    // The list is keyed by scan index and may have gaps: with a single skin its key can still be 2
    // or more.
    ASSERT_TRUE(manager.GetSkinList().Lookup(expected, name));
    EXPECT_STREQ(name, "blue");
    EXPECT_GT(position, 2);  // ".", ".." and the skipped entries were counted

    nArray<CString> names;
    // An entry put in beforehand shows that GetSkinNames appends to the array and does not clear
    // it.
    names.Add("kept");
    manager.GetSkinNames(names);
    ASSERT_EQ(names.GetSize(), 2);
    EXPECT_STREQ(names[0], "kept");
    EXPECT_STREQ(names[1], "blue");
    // Selection counts positions in the list, not scan indexes.
    EXPECT_TRUE(manager.SelectSkin(0));
    EXPECT_STREQ(manager.GetSkinName(), "blue");
    EXPECT_FALSE(manager.SelectSkin(1));
    EXPECT_FALSE(manager.SelectSkin(-1));
}

// InitSkins shows a modal box and does not return until it is closed, so the script that answers
// the box has to be set up before the call.
TEST(SkinScan, WithoutSkinsTheUserIsToldAndTheNullManagerChangesNothing)
{
    SkinTestFolder skins;
    skins.MakeFolder("no_ini");
    std::string message;
    ModalScript script([&message] {
        // The step reports false while there is no dialog yet and true once it has answered one.
        // The text is read before the button is pressed, as the controls vanish with the box.
        HWND box = FindModalDialog();
        if (!box)
            return false;
        message = BoxText(box);
        // Posting IDOK acts like pressing the OK button, and the step returns without waiting for
        // the box to close.
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return true;
    });
    iSkinManager* manager = InitSkins(skins.Path().c_str());
    EXPECT_TRUE(script.Done());
    // Compares addresses: the caller gets the one shared null manager, not merely an object of
    // that kind.
    EXPECT_EQ(manager, &TheNullSkinManager());
    EXPECT_NE(message.find("cannot find any skins on path"), std::string::npos) << message;
    EXPECT_NE(message.find("plvk"), std::string::npos) << message;  // the fallback folder was the last tried

    // The null manager reports success for a name and a position that no skin has, so callers need
    // no special case for a program without skins.
    EXPECT_TRUE(manager->LoadSkin("anything"));
    EXPECT_TRUE(manager->SelectSkin(7));
    // The arguments start with recognisable values, because the point is that the null manager
    // leaves them alone and does not set them to zero or to defaults.
    CString face = "Verdana";
    int height = 17;
    COLORREF text = 1, disabled = 2;
    EXPECT_EQ(manager->GetDefaultFont(face, height), 0);
    EXPECT_EQ(manager->GetDefaultTextColors(text, disabled), 0);
    EXPECT_STREQ(face, "Verdana");
    EXPECT_EQ(height, 17);
    EXPECT_EQ(text, 1u);
    EXPECT_EQ(disabled, 2u);
    nArray<CString> names;
    manager->GetSkinNames(names);
    EXPECT_EQ(names.GetSize(), 0);
    ChildWindows windows({1202});
    RECT before = windows.Placed(1202);
    EXPECT_EQ(manager->ApplyPosition(&windows.holder, 1202), 0);
    EXPECT_TRUE(SameRect(windows.Placed(1202), before));
}

// "bin" becomes the current folder and "skin" lies beside it, so "..\\skin" resolves only from
// there. The empty skin.ini is enough to make "blue" a skin.
TEST(SkinScan, TheStartUpFolderIsTakenRelativeToTheCurrentFolder)
{
    SkinTestFolder root;
    root.MakeFolder("bin");
    root.MakeFolder("skin");
    root.MakeFolder("skin\\blue");
    root.WriteText("skin\\blue\\skin.ini", "");
    char previous[MAX_PATH];
    // The current folder belongs to the whole process and would affect later tests. It is also
    // locked against removal while it is current, so it has to be restored before the test folder
    // goes away.
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(root.File("bin").c_str()));
    SkinManager manager;
    // Both results are kept in variables and checked after the old folder is back. LoadSkin must
    // run before that too, because the manager keeps the path in its relative form, as the last
    // expectation shows.
    bool found = manager.Init("..\\skin");
    bool loaded = found && manager.LoadSkin("blue");
    SetCurrentDirectoryA(previous);
    EXPECT_TRUE(found);
    EXPECT_TRUE(loaded);
    EXPECT_STREQ(manager.GetSkinsFolder(), "..\\skin");
}

// Gives each test a fresh manager over the program's generated skins. No skin is loaded yet; a
// test picks its own.
class GeneratedSkin : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(manager.Init(SkinTestFolder::BuildSkinsFolder().c_str()));
        // The colour set is a global that outlives the manager. Clearing it keeps values of an
        // earlier test from passing for those of the skin loaded next.
        SkinColors = SkinColorSet{};
    }
    SkinManager manager;
};

TEST_F(GeneratedSkin, BothSkinsOfTheProgramAreFound)
{
    nArray<CString> names;
    manager.GetSkinNames(names);
    std::vector<std::string> found;
    // The names are copied into standard strings so that std::find compares their text.
    for (int i = 0; i < names.GetSize(); ++i)
        found.push_back(static_cast<const char*>(names[i]));
    EXPECT_NE(std::find(found.begin(), found.end(), "german_pro_tv"), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), "english_pro_tv"), found.end());
    EXPECT_TRUE(manager.LoadSkin("english_pro_tv"));
    EXPECT_FALSE(manager.LoadSkin("klingon_pro_tv"));
    EXPECT_STREQ(manager.GetSkinName(), "english_pro_tv");  // a failed load changes no skin
}

TEST_F(GeneratedSkin, GermanSkinFillsEveryColourFieldAndItsPictures)
{
    ASSERT_TRUE(manager.LoadSkin("german_pro_tv"));
    // The literals are COLORREF values, with blue in the high byte and red in the low one.
    // 0x00CCFF is therefore red 255, green 204 and blue 0, an orange and not a light blue.
    EXPECT_EQ(SkinColors.ModuleTextColor, 0xE6E6E6u);
    EXPECT_EQ(SkinColors.ModuleTextColorOver, 0x00CCFFu);
    EXPECT_EQ(SkinColors.ModuleDisabledTextColor, 0x808080u);
    EXPECT_EQ(SkinColors.ListTextColor, 0xDCDCDCu);
    EXPECT_EQ(SkinColors.ListSelectionTextColor, 0xFFFFFFu);
    EXPECT_EQ(SkinColors.ListSelectionBackgroundColor, 0x804000u);
    EXPECT_EQ(SkinColors.ListFocusTextColor, 0x00FFFFu);
    EXPECT_EQ(SkinColors.ListFocusBackgroundColor, 0x0080FFu);
    EXPECT_EQ(SkinColors.MenuTextColor, 0xD0D0D0u);
    EXPECT_EQ(SkinColors.MenuTextColorOver, 0x00A5FFu);
    EXPECT_EQ(SkinColors.GroupCaptionBackgroundAlpha, 160);
    EXPECT_EQ(SkinColors.GroupBorderAlpha, 200);
    EXPECT_EQ(SkinColors.GroupBackgroundAlpha, 96);

    // Pictures and sets: the marker of the background, the module overlay
    // with its gray alpha, every fixed set.
    EXPECT_EQ(manager.GetForegroundImage().GetPixelColor(0, 0), RGB(0x50, 0x64, 0x7A));
    KitImage& module = manager.GetModuleImage();
    ASSERT_TRUE(module.IsValid());
    EXPECT_TRUE(module.AlphaIsValid());
    // Two points with different alpha show that the overlay's transparency varies across the
    // picture: opaque at x = 10, about half transparent at x = 200.
    EXPECT_EQ(module.AlphaGet(10, 10), 255);
    EXPECT_EQ(module.AlphaGet(200, 10), 128);
    for (int set = 0; set < SkinManager::FixedSetCount; ++set)
        EXPECT_TRUE(manager.GetFixedSet(SkinManager::FixedSet(set)).GetStateImage(SKIN_NORMAL).IsValid()) << set;
    SIZE buttons = manager.GetFixedSet(SkinManager::SetButtons).GetImageSize(SKIN_NORMAL);
    EXPECT_EQ(buttons.cx % 32, 0);
    EXPECT_EQ(buttons.cy % 32, 0);

    LOGFONTA font = {};
    // A negative lfHeight is the height of the characters themselves, without the internal
    // leading, so -11 asks for characters 11 units high.
    ASSERT_TRUE(GetObjectA(manager.GetSkinFont(), sizeof font, &font));
    EXPECT_STREQ(font.lfFaceName, "Tahoma");
    EXPECT_EQ(font.lfHeight, -11);

    // The starting values differ from those of the skin, so the checks hold only if all four
    // arguments are really written.
    CString face = "Arial";
    int height = 5;
    COLORREF text = 1, disabled = 2;
    manager.GetDefaultFont(face, height);
    manager.GetDefaultTextColors(text, disabled);
    EXPECT_STREQ(face, "Trebuchet MS");
    EXPECT_EQ(height, -13);
    EXPECT_EQ(text, 0xCCCCCCu);
    EXPECT_EQ(disabled, 0x999999u);
}

// The last two digits are red, as in a COLORREF and unlike the notation of web pages: "0000FF"
// gives RGB(255, 0, 0) with or without "0x". An empty or null text gives 0, which is black.
TEST(SkinColorParsing, HexadecimalWithOrWithoutPrefixInBlueGreenRedOrder)
{
    struct Case {
        const char* text;
        COLORREF color;
    } cases[] = {{"0x0000FF", RGB(255, 0, 0)},
                 {"0000FF", RGB(255, 0, 0)},
                 {"FF0000", RGB(0, 0, 255)},
                 {"0x00FF00", RGB(0, 255, 0)},
                 {"", 0},
                 {nullptr, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ParseSkinColor(c.text), c.color) << (c.text ? c.text : "(null)");
}

// A skin.ini with a single section must still load, with each value that is absent set to a
// default and not left as it was.
TEST(SkinLoading, MissingSectionsGiveBlackTahomaAndNoAlpha)
{
    SkinTestFolder skins;
    skins.MakeFolder("bare");
    skins.WriteText("bare\\skin.ini", "[Module]\r\nTextColor=0x0000FF\r\nTextColorOver=0000FF\r\n");
    SkinManager manager;
    ASSERT_TRUE(manager.Init(skins.Path().c_str()));
    // Stale values put into the global set: loading has to overwrite them with 0 although the skin
    // has no key for them.
    SkinColors.GroupBorderAlpha = 99;
    SkinColors.ListTextColor = 99;
    ASSERT_TRUE(manager.LoadSkin("bare"));  // no pictures at all: loads anyway
    EXPECT_EQ(GetRValue(SkinColors.ModuleTextColor), 255);
    EXPECT_EQ(SkinColors.ModuleTextColor, SkinColors.ModuleTextColorOver);
    EXPECT_EQ(SkinColors.ListTextColor, 0u);
    EXPECT_EQ(SkinColors.GroupBorderAlpha, 0);
    EXPECT_FALSE(manager.GetBackgroundImage().IsValid());
    LOGFONTA font = {};
    ASSERT_TRUE(GetObjectA(manager.GetSkinFont(), sizeof font, &font));
    EXPECT_STREQ(font.lfFaceName, "Tahoma");
    EXPECT_EQ(font.lfHeight, -11);

    // Without [DefaultFont] the face stays and the height becomes 0; the
    // text colours stay.
    CString face = "Trebuchet MS";
    int height = -14;
    COLORREF text = 0xCCCCCC, disabled = 0xAAAAAA;
    manager.GetDefaultFont(face, height);
    manager.GetDefaultTextColors(text, disabled);
    EXPECT_STREQ(face, "Trebuchet MS");
    EXPECT_EQ(height, 0);
    EXPECT_EQ(text, 0xCCCCCCu);
    EXPECT_EQ(disabled, 0xAAAAAAu);
}

// Both limits are inclusive, and two of the cases miss one of them by a single pixel. The size is
// passed in, so this test does not depend on the display.
TEST(SkinLayout, LargeLayoutOnlyFrom1024By768AndWhenAllowed)
{
    struct Case {
        int width, height;
        bool allowed, large;
    } cases[] = {{1024, 768, true, true},
                 {1280, 1024, true, true},
                 {1024, 767, true, false},
                 {1023, 768, true, false},
                 {1280, 1024, false, false}};
    for (const Case& c : cases)
        EXPECT_EQ(SkinManager::UsesLargeLayout(c.width, c.height, c.allowed), c.large)
            << c.width << "x" << c.height << (c.allowed ? " allowed" : "");
}

// Control 1202 is checked in the small layout and 1282 in the large one. The permission is set
// before each load, and positions are applied after it. The expected rectangles hold edges, not
// sizes: {12, 8, 432, 48} is a control of 420 by 40 pixels at (12, 8).
TEST_F(GeneratedSkin, ApplyPositionMovesTheChildOfTheLayoutInUse)
{
    ASSERT_GE(GetSystemMetrics(SM_CXSCREEN), 1024);  // the test display
    ChildWindows windows({1202, 1282});
    manager.SetLargeLayoutAllowed(false);
    ASSERT_TRUE(manager.LoadSkin("german_pro_tv"));
    EXPECT_STREQ(manager.GetBackgroundName(), "background");
    EXPECT_EQ(manager.ApplyPosition(&windows.holder, 1202), 0);
    EXPECT_TRUE(SameRect(windows.Placed(1202), RECT{12, 8, 432, 48}));

    manager.SetLargeLayoutAllowed(true);
    ASSERT_TRUE(manager.LoadSkin("german_pro_tv"));
    EXPECT_STREQ(manager.GetBackgroundName(), "background_1024_768");
    EXPECT_EQ(manager.GetBackgroundImage().GetPixelColor(0, 63), RGB(0xFF, 0x90, 0x1E));  // its marker, top left
    manager.ApplyPosition(&windows.holder, 1282);
    EXPECT_TRUE(SameRect(windows.Placed(1282), RECT{12, 52, 766, 558}));
}

TEST(SkinLayout, PositionsWithLeftOrTopZeroAreNeverApplied)
{
    SkinTestFolder skins;
    skins.MakeFolder("s");
    skins.WriteText("s\\skin.ini", "");
    // Section 10 has a left of zero, section 11 no top at all, which counts as zero, and section
    // 12 no size. The first two leave their controls where they were; the third is applied with a
    // width and height of 0.
    skins.WriteText("s\\skinpos.ini", "[10]\r\nLeft=0\r\nTop=5\r\nWidth=50\r\nHeight=50\r\n"
                                      "[11]\r\nLeft=5\r\nWidth=50\r\nHeight=50\r\n"
                                      "[12]\r\nLeft=7\r\nTop=9\r\n");
    SkinManager manager;
    ASSERT_TRUE(manager.Init(skins.Path().c_str()));
    ASSERT_TRUE(manager.LoadSkin("s"));
    ChildWindows windows({10, 11, 12});
    // The return value is 0 whether or not a control was moved, so only the rectangles below tell
    // the cases apart.
    for (int id : {10, 11, 12, 13})  // 13: no section, no control
        EXPECT_EQ(manager.ApplyPosition(&windows.holder, id), 0);
    EXPECT_TRUE(SameRect(windows.Placed(10), RECT{1, 1, 6, 6}));
    EXPECT_TRUE(SameRect(windows.Placed(11), RECT{1, 1, 6, 6}));
    EXPECT_TRUE(SameRect(windows.Placed(12), RECT{7, 9, 7, 9}));  // size as written: 0 x 0
}

TEST_F(GeneratedSkin, ApplyListColorsPaintsARealListOnTheProgramsGrey)
{
    // The list view class must be registered with the common controls before a list can be
    // created.
    INITCOMMONCONTROLSEX init = {sizeof init, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&init);
    ASSERT_TRUE(manager.LoadSkin("german_pro_tv"));
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, AfxRegisterWndClass(0), "lists", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, nullptr, nullptr));
    nListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &parent, 1249));
    EXPECT_EQ(manager.ApplyListColors(&list), 0);
    EXPECT_TRUE(list.IsSkinned());
    // UpdateWindow paints at once, without a message loop. The parent goes first and the list
    // last, so the list's own picture is in place when the pixel is read.
    list.Invalidate();
    parent.UpdateWindow();
    list.UpdateWindow();
    // The list's own DC: other tests' windows may cover it on the display.
    HDC dc = GetDC(list.GetSafeHwnd());
    // The list has no items, so a point this far down shows its background. A gray has three equal
    // bytes, which makes the byte order irrelevant here.
    COLORREF seen = GetPixel(dc, 150, 150);
    ReleaseDC(list.GetSafeHwnd(), dc);
    EXPECT_EQ(seen, 0x333333u);
    list.DestroyWindow();
    parent.DestroyWindow();
}
