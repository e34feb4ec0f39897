// The encoding-options editor, its pages, the add-profile dialog and the
// crop editor under Wine, driven by window messages over the program's
// resources.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CGradientCtrl.h"
#include "EditorBalloonTip.h"
#include "EncodingOptionsResource.h"
#include "ModalScript.h"
#include "ShellProfileHost.h"
#include "TestFiles.h"
#include "dlgAddProfile.h"
#include "dlgCaptureFormat.h"
#include "dlgCropTrackEdit.h"
#include "nArchive.h"
#include "nDib.h"
#include "nLogger.h"

namespace {

// Builds the path of a test plug-in from its bare name: "invert" becomes the plug-in directory
// followed by \invert.vdf. The tests compare the list box lines with this same string, so the
// separator must stay a single backslash.
std::string PluginPath(const char* kind)
{
    return std::string(MVX_VDF_DIR) + "\\" + kind + ".vdf";
}

// The editor opened modelessly over a profile of the given format.
class Editor : public ::testing::Test {
protected:
    // Runs once before the fixture's first test. The common control classes must be registered
    // before a dialog template with sliders or a tree is created, otherwise creating that dialog
    // fails. The logger is a function-local static, so it is built here and lives until the
    // process ends, outlasting the windows of the individual tests.
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX init = {sizeof init, ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_TREEVIEW_CLASSES};
        InitCommonControlsEx(&init);
        CoInitialize(nullptr);
        static nLogger logger;
    }
    void TearDown() override
    {
        // The round-trip test destroys the editor window itself, so the handle is checked before
        // it is destroyed here.
        if (editor.GetSafeHwnd())
            editor.DestroyWindow();
    }
    void Open(int format)
    {
        // The format is chosen and the current preprocessing refreshed before the window exists,
        // because the pages are filled from m_Profile when the dialog is created. A failing ASSERT
        // in this helper ends the helper and not the calling test.
        editor.m_Profile.SelectVideoFormat(format);
        editor.m_Profile.UpdateCurrentPreprocessing();
        ASSERT_TRUE(editor.Create(IDD_CAPTURE_FORMAT, nullptr));
        editor.ShowWindow(SW_SHOW);
    }
    HWND Control(UINT page, UINT id)
    {
        // Pages are looked up by id whether or not the current format lists them: the ramp test
        // reads the VCD and SVCD pages while the profile is a DVD one. A control that is not found
        // gives a null handle, which the callers assert on.
        CWnd* control = active->PageControl(page, id);
        return control ? control->GetSafeHwnd() : nullptr;
    }
    HWND Own(UINT id) { return ::GetDlgItem(active->m_hWnd, id); }
    // The user picks the item at index from a combo box of a page.
    void Choose(UINT page, UINT combo, int index)
    {
        // CB_SETCURSEL changes the selection without telling the parent, so the notification a
        // user would cause is sent by hand afterwards. The order matters, since the handler reads
        // the selection from the combo box. The index counts from zero.
        HWND box = Control(page, combo);
        ASSERT_TRUE(box) << combo;
        ::SendMessageA(box, CB_SETCURSEL, index, 0);
        ::SendMessageA(::GetParent(box), WM_COMMAND, MAKEWPARAM(combo, CBN_SELENDOK), (LPARAM)box);
    }
    void Click(UINT page, UINT id)
    {
        // Page 0 stands for the editor's own buttons, such as Back and Next. The command goes
        // straight to the parent, so it arrives even if the button is hidden or disabled. It is
        // sent and not posted: when it opens a modal dialog, this call returns after that dialog
        // has closed, so the script that answers it must exist beforehand.
        HWND button = page ? Control(page, id) : Own(id);
        ASSERT_TRUE(button) << id;
        ::SendMessageA(::GetParent(button), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)button);
    }
    // A slider dragged by the user: focused, moved, scrolled.
    void Drag(UINT page, UINT id, int position)
    {
        // TBM_SETPOS sends no notification, so the scroll message is added by hand. Its position
        // field has just 16 bits: 6000000 would arrive as 36224. For such sliders the true
        // position has to come from the control itself, which is why it is set before the message
        // is sent.
        HWND slider = Control(page, id);
        ASSERT_TRUE(slider) << id;
        ::SetFocus(slider);
        ::SendMessageA(slider, TBM_SETPOS, TRUE, position);
        ::SendMessageA(::GetParent(slider), WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, position), (LPARAM)slider);
    }
    void Type(UINT page, UINT id, const char* text)
    {
        HWND edit = Control(page, id);
        ASSERT_TRUE(edit) << id;
        ::SetFocus(edit);
        ::SetWindowTextA(edit, text);  // EN_CHANGE while focused
    }
    std::string Text(HWND window)
    {
        // Longer text is cut to 511 characters and the terminator. A null window leaves the buffer
        // zeroed and gives an empty string.
        char text[512] = {};
        ::GetWindowTextA(window, text, sizeof text);
        return text;
    }
    std::vector<std::string> Items(HWND combo)
    {
        std::vector<std::string> items;
        int n = (int)::SendMessageA(combo, CB_GETCOUNT, 0, 0);
        // CB_GETLBTEXT takes no buffer size, so an entry must fit into 255 characters and the
        // terminator. The order of the list is kept, which lets tests use a position in the result
        // as a combo index.
        for (int i = 0; i < n; ++i) {
            char text[256] = {};
            ::SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)text);
            items.push_back(text);
        }
        return items;
    }
    UINT SelectedPage()
    {
        // The page id travels in the low word of the tree item's lParam. Without a selection the
        // result is 0, which matches none of the page ids the tests expect.
        HWND tree = Own(IDC_CF_TREE);
        TVITEMA item = {};
        item.mask = TVIF_PARAM;
        item.hItem = TreeView_GetSelection(tree);
        if (!item.hItem)
            return 0;
        TreeView_GetItem(tree, &item);
        return LOWORD(item.lParam);
    }
    std::vector<int> Navigation()
    {
        // Copied into a vector so that the expectations can compare it with a literal list and
        // print both on failure.
        const nArray<int>& order = editor.GetNavigationOrder();
        return std::vector<int>(order.GetData(), order.GetData() + order.GetSize());
    }
    // No message loop runs its idle pass in these tests, so the command update handlers have to be
    // called explicitly. UpdateDialogControls walks the direct children of one window. The
    // controls on a page therefore need the same call on that page, with the editor still passed
    // as the target.
    void Refresh() { editor.UpdateDialogControls(&editor, FALSE); }
    // The balloon tooltips the editor owns.
    std::vector<HWND> Balloons()
    {
        std::vector<HWND> found;
        // A tooltip is a top-level window tied to the editor by ownership and not by parenthood,
        // so searching the children would miss it. Class, owner and balloon style must all match;
        // this leaves out ordinary tooltips and those of other windows.
        for (HWND w = ::GetTopWindow(nullptr); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
            char name[64] = {};
            ::GetClassNameA(w, name, sizeof name);
            if (std::string(name) == TOOLTIPS_CLASSA && ::GetWindow(w, GW_OWNER) == editor.m_hWnd &&
                (::GetWindowLongA(w, GWL_STYLE) & TTS_BALLOON))
                found.push_back(w);
        }
        return found;
    }

    dlgCaptureFormat editor;
    // Control and Own go through this pointer, and so do the helpers built on them. Open,
    // Navigation, Refresh and Balloons use the editor member directly. A test that points it at a
    // second dialog must set it back before that dialog goes away.
    dlgCaptureFormat* active = &editor;  // the one the helpers drive
};

// The log's entries from index first on, one line each.
std::string LogSince(int first)
{
    // Each entry ends with a line feed, so a search text ending in one matches the end of an
    // entry: "Profile 3\n" does not match an entry ending in "Profile 30". If first is at or past
    // the count, the result is empty.
    std::string lines;
    for (int i = first; i < g_Logger->GetCount(); ++i)
        lines += std::string(static_cast<kstLogEntry*>(g_Logger->GetItem(i))->m_strText) + "\n";
    return lines;
}

// Answers the add-profile dialog with a name once it is open.
class AddProfileAnswer {
public:
    explicit AddProfileAnswer(const char* name)
        : m_name(name), m_script([this] {
              // The script is tried again for as long as it returns false. Looking for the name
              // field keeps it from answering some other modal dialog, such as the editor, before
              // the add-profile dialog has come up.
              HWND dialog = FindModalDialog();
              if (!dialog || !::GetDlgItem(dialog, IDC_ADD_NAME))
                  return false;
              ::SetDlgItemTextA(dialog, IDC_ADD_NAME, m_name.c_str());
              ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
              // OK was posted and not sent, so this function returns before the dialog begins to
              // close.
              return true;
          })
    {}

private:
    // Must stay declared before m_script. Members are built in this order and destroyed in
    // reverse, so the name exists for as long as the script that reads it.
    std::string m_name;
    ModalScript m_script;
};

}  // namespace

// ---- tree, navigation and format switching -----------------------------------------

TEST_F(Editor, ADvdProfileWalksItsPagesAndAviRebuildsTheTree)
{
    // Taken before Open, so that LogSince later returns what the opening itself wrote and nothing
    // from earlier tests.
    const int logged = g_Logger->GetCount();
    Open(kstCompressProfile::FormatDVD);
    // The navigation order is the tree read depth first: the root, its four children, and the DVD
    // page straight after its parent MPEG, which makes 1 + 4 + 1 = 6 pages. DVD (1920) therefore
    // comes before the audio page (1930).
    EXPECT_EQ(Navigation(), (std::vector<int>{1921, 1931, 1936, 1916, 1920, 1930}));
    EXPECT_EQ(SelectedPage(), 1921u);
    // The tree: General > PreProcessing, VDub-Filters, MPEG > DVD, MPEGaudio.
    HWND tree = Own(IDC_CF_TREE);
    HTREEITEM root = TreeView_GetRoot(tree);
    EXPECT_EQ(TreeView_GetNextSibling(tree, root), nullptr);
    std::vector<std::string> children;
    for (HTREEITEM i = TreeView_GetChild(tree, root); i; i = TreeView_GetNextSibling(tree, i)) {
        char text[64] = {};
        TVITEMA item = {};
        item.mask = TVIF_TEXT;
        item.hItem = i;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        TreeView_GetItem(tree, &item);
        // The string is copied here because the MPEG branch below reads the DVD item's text into
        // the same buffer.
        children.push_back(text);
        if (children.back() == "MPEG") {
            HTREEITEM dvd = TreeView_GetChild(tree, i);
            ASSERT_TRUE(dvd);
            item.hItem = dvd;
            TreeView_GetItem(tree, &item);
            EXPECT_STREQ(text, "DVD");
        }
    }
    EXPECT_EQ(children, (std::vector<std::string>{"PreProcessing", "VDub-Filters", "MPEG", "MPEGaudio"}));

    Refresh();
    EXPECT_FALSE(::IsWindowEnabled(Own(IDC_CF_BACK)));
    // There is no Refresh between the steps. By the time the click returns, the handler must have
    // selected the page, shown it and brought the enable states up to date; the check after the
    // loop, where Next has become disabled, depends on that.
    for (UINT expected : {1931u, 1936u, 1916u, 1920u, 1930u}) {
        ASSERT_TRUE(::IsWindowEnabled(Own(IDC_CF_NEXT)));
        Click(0, IDC_CF_NEXT);
        EXPECT_EQ(SelectedPage(), expected);
        EXPECT_TRUE(editor.GetPage(expected) && editor.GetPage(expected)->IsWindowVisible());
    }
    EXPECT_FALSE(::IsWindowEnabled(Own(IDC_CF_NEXT)));
    EXPECT_TRUE(::IsWindowEnabled(Own(IDC_CF_BACK)));

    // Switching the format rebuilds the tree with the pages of the new format and puts the
    // selection back on the first page. The DVD set of six shrinks to four: the first three remain
    // and 1917 replaces the MPEG pages.
    Choose(ID_PAGE_GENERAL, IDC_FORMAT_COMBO, 3);  // AVI
    EXPECT_EQ(editor.m_Profile.GetVideoFormat(), kstCompressProfile::FormatAVI);
    EXPECT_EQ(Navigation(), (std::vector<int>{1921, 1931, 1936, 1917}));
    EXPECT_EQ(SelectedPage(), 1921u);

    // Three timing lines at the opening.
    ASSERT_GE(g_Logger->GetCount(), logged + 3);
    const std::string times = LogSince(logged);
    // The search text spans a line end, so "Total = " must follow directly on the heading line.
    EXPECT_NE(times.find("Init Times / ms:\nTotal = "), std::string::npos) << times;
    EXPECT_NE(times.find(", DevEnum = "), std::string::npos);
    EXPECT_NE(times.find("\nWMV = "), std::string::npos);
    EXPECT_NE(times.find(", Profiles = "), std::string::npos);
}

// ---- named sub-profiles ------------------------------------------------------------

TEST_F(Editor, NewAppendsACurrentUserProfileAndDelFallsBackToTheLastBuiltIn)
{
    Open(kstCompressProfile::FormatDVD);
    HWND del = Control(ID_PAGE_MPEG, IDC_PROFILE_DEL);
    EXPECT_FALSE(::IsWindowVisible(del) && ::GetWindowLongA(del, GWL_STYLE) & WS_VISIBLE);
    // The expected count after New and again after Del is derived from this value, so the test
    // does not depend on how many built-in profiles exist.
    const int before = editor.m_Profile.MPEGProfiles.GetSize();
    {
        // The answer must be in place before the click, because the click does not return until
        // the dialog has been closed. The block ends the script's life before the checks begin.
        AddProfileAnswer answer("My DVD");
        Click(ID_PAGE_MPEG, IDC_PROFILE_NEW);
    }
    ASSERT_EQ(editor.m_Profile.MPEGProfiles.GetSize(), before + 1);
    // New makes the added profile the current one. The preprocessing pointer must move along with
    // it, or the preprocessing page would go on editing the profile that was current before.
    MPEGProfile* added = editor.m_Profile.GetCurrentMPEGProfile();
    EXPECT_STREQ(added->name, "My DVD");
    EXPECT_FALSE(added->standard);
    EXPECT_EQ(added->root, kstCompressProfile::FormatDVD);
    EXPECT_EQ(editor.m_Profile.m_pCurrentPreprocessing, &added->m_Preprocessing);
    // The style bit is read because IsWindowVisible also needs visible parents. The MPEG page is
    // not the selected one, so that call would report false even for a button that is meant to be
    // shown.
    EXPECT_TRUE(::GetWindowLongA(del, GWL_STYLE) & WS_VISIBLE);
    HWND combo = Control(ID_PAGE_MPEG, IDC_PROFILE_COMBO);
    std::vector<std::string> names = Items(combo);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "My DVD");
    EXPECT_EQ(Items(Control(ID_PAGE_GENERAL, IDC_GENERAL_PROFILES)), names);
    EXPECT_EQ(Text(Control(ID_PAGE_PREPROCESSING, IDC_PRE_FORMAT)), "My DVD");

    Click(ID_PAGE_MPEG, IDC_PROFILE_DEL);
    EXPECT_EQ(editor.m_Profile.MPEGProfiles.GetSize(), before);
    // Keeps the last match, so the expected index is that of the final built-in DVD entry. It
    // stays -1 if there is none, and the comparison then fails unless the editor has no current
    // profile either.
    int lastBuiltIn = -1;
    for (int i = 0; i < editor.m_Profile.MPEGProfiles.GetSize(); ++i)
        if (editor.m_Profile.MPEGProfiles[i]->standard && editor.m_Profile.MPEGProfiles[i]->root == 83)
            lastBuiltIn = i;
    EXPECT_EQ(editor.m_Profile.m_CurrentMPEGProfile, lastBuiltIn);
    EXPECT_FALSE(::GetWindowLongA(del, GWL_STYLE) & WS_VISIBLE);

    // The General page's list picks the same entry on the format page.
    Choose(ID_PAGE_GENERAL, IDC_GENERAL_PROFILES, 1);
    // The item data of a list entry holds its index in MPEGProfiles. That need not be its position
    // in the list, because the array also holds the entries of other formats, such as the VCD one
    // at index 0.
    EXPECT_EQ(::SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(editor.m_Profile.m_CurrentMPEGProfile, (int)::SendMessageA(combo, CB_GETITEMDATA, 1, 0));
}

TEST(AddProfile, KeepsTwentyCharactersAndRefusesAnEmptyName)
{
    dlgAddProfile add(nullptr);
    add.m_Profile.SelectVideoFormat(kstCompressProfile::FormatDVD);
    add.m_Profile.m_CurrentMPEGProfile = 2;  // "DVD Standard"
    // Guards the fixed index above: if the order of the built-in profiles changes, the test stops
    // here and not with a puzzling mismatch in the base check at the end.
    ASSERT_EQ(add.m_Profile.GetCurrentMPEGProfile()->root, kstCompressProfile::FormatDVD);
    // The steps are shared between successive calls of the script: 0 presses OK on the empty name,
    // 1 reads and closes the message box, 2 types a name and accepts it. A step that finds its
    // window not ready returns false without advancing and is tried again.
    int step = 0;
    std::string shownText, keptText;
    bool stayedOpen = false;
    ModalScript script([&] {
        HWND dialog = nullptr;
        // The dialog is searched for by its name field among this thread's top-level windows.
        // FindModalDialog would return the message box while that is open, and the later steps
        // must tell the two apart.
        for (HWND w = ::GetTopWindow(nullptr); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
            DWORD pid = 0;
            if (::GetWindowThreadProcessId(w, &pid) == ::GetCurrentThreadId() && ::GetDlgItem(w, IDC_ADD_NAME))
                dialog = w;
        }
        if (!dialog)
            return false;
        switch (step) {
        case 0:  // OK without a name: the message box
            ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            ++step;
            return false;
        case 1: {
            // The box may not be up yet; in that case the search finds nothing or still the dialog
            // itself, and the step waits.
            HWND box = FindModalDialog();
            if (!box || box == dialog)
                return false;
            char text[256] = {};
            ::GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            shownText = text;
            ::PostMessageA(box, WM_COMMAND, IDOK, 0);
            ++step;
            return false;
        }
        case 2: {
            // Waits until the message box is gone and the dialog is the modal window again. Typing
            // earlier would go into a dialog that is still disabled.
            if (FindModalDialog() != dialog)
                return false;
            stayedOpen = ::IsWindowVisible(dialog) != FALSE;
            HWND edit = ::GetDlgItem(dialog, IDC_ADD_NAME);
            ::SetFocus(edit);
            // The characters are sent one by one because an edit control applies its length limit
            // to typed input, while SetWindowText gets past it. Of the 25 letters A to Y the first
            // 20 stay, so the text ends with T.
            for (const char* c = "ABCDEFGHIJKLMNOPQRSTUVWXY"; *c; ++c)
                ::SendMessageA(edit, WM_CHAR, *c, 0);
            char text[64] = {};
            ::GetWindowTextA(edit, text, sizeof text);
            keptText = text;
            ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            ++step;
            return true;
        }
        }
        return true;
    });
    ASSERT_EQ(add.DoModal(), IDOK);
    EXPECT_EQ(shownText, "Das Profile muss einen Namen haben !");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(keptText, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_STREQ(add.GetName(), "ABCDEFGHIJKLMNOPQRST");
    // The DVD entries were offered, the current one chosen.
    EXPECT_EQ(add.GetBase(), add.m_Profile.GetCurrentMPEGProfile());
}

TEST(AddProfile, AFormatWithoutProfilesOffersNoneAndEndsWithoutBase)
{
    dlgAddProfile add(nullptr);
    add.m_Profile.SelectVideoFormat(kstCompressProfile::FormatQUICKTIME);
    // Starts at -1 so that the expected 0 proves the script has counted the list, and is not just
    // what was there before.
    int offered = -1;
    ModalScript script([&] {
        HWND dialog = FindModalDialog();
        if (!dialog || !::GetDlgItem(dialog, IDC_ADD_NAME))
            return false;
        offered = (int)::SendDlgItemMessageA(dialog, IDC_PROFILE_COMBO, CB_GETCOUNT, 0, 0);
        ::SetDlgItemTextA(dialog, IDC_ADD_NAME, "x");
        ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return true;
    });
    // Accepting is allowed with an empty list as long as a name is given. The caller must then be
    // ready for GetBase to return null.
    EXPECT_EQ(add.DoModal(), IDOK);
    EXPECT_EQ(offered, 0);
    EXPECT_EQ(add.GetBase(), nullptr);
}

// ---- MPEG pages --------------------------------------------------------------------------

TEST_F(Editor, MpegBitrateRangesFollowTheFlagsAndTheMedium)
{
    Open(kstCompressProfile::FormatDVD);
    HWND slider = Control(ID_PAGE_DVD, IDC_DVD_BITRATE);
    // This pointer is used throughout the test. It stays the current profile because neither the
    // format nor the profile is switched below.
    MPEGProfile* dvd = editor.m_Profile.GetCurrentMPEGProfile();
    EXPECT_EQ(::SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), dvd->rangeStd.maximum);
    // The button toggles. The first click widens the slider from rangeStd to range and the second
    // one narrows it again, both within the click handler and without an update pass.
    Click(ID_PAGE_DVD, IDC_NONSTANDARD_BITRATES);
    EXPECT_TRUE(dvd->AllowNonStandardBitrates);
    EXPECT_EQ(::SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), dvd->range.maximum);
    Click(ID_PAGE_DVD, IDC_NONSTANDARD_BITRATES);
    EXPECT_EQ(::SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), dvd->rangeStd.maximum);

    // "Unlimited" disables auto-fit; a medium enables it, and auto-fit then
    // disables the non-standard switch.
    HWND autoFit = Control(ID_PAGE_GENERAL, IDC_AUTO_FIT);
    HWND nonStandard = Control(ID_PAGE_DVD, IDC_NONSTANDARD_BITRATES);
    Choose(ID_PAGE_GENERAL, IDC_MEDIA_SIZE, 0);
    Refresh();
    // The auto-fit button sits on the General page, which the editor's own pass above does not
    // reach.
    editor.GetPage(ID_PAGE_GENERAL)->UpdateDialogControls(&editor, FALSE);
    EXPECT_FALSE(::IsWindowEnabled(autoFit));
    Choose(ID_PAGE_GENERAL, IDC_MEDIA_SIZE, 21);
    editor.GetPage(ID_PAGE_GENERAL)->UpdateDialogControls(&editor, FALSE);
    EXPECT_TRUE(::IsWindowEnabled(autoFit));
    Click(ID_PAGE_GENERAL, IDC_AUTO_FIT);
    EXPECT_TRUE(dvd->AutoFitToMediaSize);
    // Auto-fit was clicked on one page and the switch it disables is on another, so the pass has
    // to run on the DVD page before the state is read.
    editor.GetPage(ID_PAGE_DVD)->UpdateDialogControls(&editor, FALSE);
    EXPECT_FALSE(::IsWindowEnabled(nonStandard));

    // Built-in profiles keep their quantiser matrix.
    editor.GetPage(ID_PAGE_MPEG)->UpdateDialogControls(&editor, FALSE);
    // The matrix combo is updated through its own call in addition to the page's pass. A built-in
    // profile is current here, so the combo must end up disabled.
    editor.GetPage(ID_PAGE_MPEG)->GetCommandCombo(IDC_QUANT_MATRIX).UpdateCommandUI(&editor, FALSE);
    EXPECT_FALSE(::IsWindowEnabled(Control(ID_PAGE_MPEG, IDC_QUANT_MATRIX)));
}

TEST_F(Editor, AVcdProfileOutsideItsStandardRangeIsPulledIn)
{
    editor.m_Profile.SelectVideoFormat(kstCompressProfile::FormatVCD);
    editor.m_Profile.m_CurrentMPEGProfile = 0;
    MPEGProfile* vcd = editor.m_Profile.GetCurrentMPEGProfile();
    ASSERT_EQ(vcd->root, kstCompressProfile::FormatVCD);
    // Lies above the standard range, so opening has to pull it down to the maximum. It is set
    // before Open because the correction is expected while the pages are being filled.
    vcd->bitrate = 2000000;
    vcd->AllowNonStandardBitrates = false;
    Open(kstCompressProfile::FormatVCD);
    // Fetched again, since Open selects the format a second time and the current profile should be
    // read as it stands after that.
    vcd = editor.m_Profile.GetCurrentMPEGProfile();
    EXPECT_EQ(vcd->bitrate, vcd->rangeStd.maximum);
    HWND slider = Control(ID_PAGE_VCD, IDC_VCD_BITRATE);
    EXPECT_EQ(::SendMessageA(slider, TBM_GETRANGEMIN, 0, 0), vcd->rangeStd.minimum);
    EXPECT_EQ(::SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), vcd->rangeStd.maximum);
}

namespace {

// The replacement lambda has no captures, so what it receives is passed out through these
// variables. They are not reset, so the count of one holds for a single run of the test in a
// process.
int g_balloonCalls = 0;
UINT g_balloonText = 0;
CToolTipCtrl** g_balloonHolder = nullptr;

}  // namespace

TEST_F(Editor, HelpShowsTheDvdTextInOneBalloonControl)
{
    Open(kstCompressProfile::FormatDVD);
    Click(ID_PAGE_DVD, IDC_DVD_HELP);
    HWND first = nullptr;
    // The loop fails on a second balloon, and the assertion after it fails on none, so together
    // they demand exactly one.
    for (HWND w : Balloons()) {
        EXPECT_EQ(first, nullptr) << "one balloon control";
        first = w;
    }
    ASSERT_TRUE(first);
    char text[512] = {};
    TOOLINFOA info = {};
    // The shorter, older structure size is accepted by common controls before version 6 as well as
    // by later ones. The window and the id 1 together name the tool whose text is read.
    info.cbSize = TTTOOLINFOA_V1_SIZE;
    info.hwnd = editor.m_hWnd;
    info.uId = 1;
    info.lpszText = text;
    ::SendMessageA(first, TTM_GETTEXTA, 0, (LPARAM)&info);
    // Searching backwards from position 0 can match just at the start, so this is a prefix test;
    // the rest of the help text may change freely.
    EXPECT_EQ(std::string(text).rfind("DVD Settings\r\nSelect DVD Settings here", 0), 0u) << text;

    Click(ID_PAGE_DVD, IDC_DVD_HELP);
    // A second click must reuse the control. A new one for each click would show up here as
    // another handle or a longer list.
    EXPECT_EQ(Balloons(), std::vector<HWND>{first});

    // A replaced balloon function receives the editor's holder and the id.
    SetBalloonTipFunction([](CWnd*, CToolTipCtrl** holder, UINT id) {
        ++g_balloonCalls;
        g_balloonText = id;
        g_balloonHolder = holder;
    });
    Click(ID_PAGE_MPEG, IDC_MPEG_HELP);
    // Reset before the checks, because the ASSERT below may leave the test early and the lambda
    // would then stay in place for later tests.
    SetBalloonTipFunction(nullptr);
    EXPECT_EQ(g_balloonCalls, 1);
    EXPECT_EQ(g_balloonText, (UINT)IDS_HELP_MPEG);
    ASSERT_TRUE(g_balloonHolder && *g_balloonHolder);
    // The holder passed to the function refers to the same control the earlier clicks created, so
    // a replacement can reuse it too.
    EXPECT_EQ((*g_balloonHolder)->GetSafeHwnd(), first);
}

namespace {

// Two colours within a rounding step of each other.
::testing::AssertionResult Near(COLORREF got, COLORREF expected)
{
    // Works on int, since the colour parts are unsigned bytes and their difference may be
    // negative. An expected 127 accepts 121 to 133, and the three parts are judged separately.
    auto d = [](int a, int b) { return a > b ? a - b : b - a; };
    if (d(GetRValue(got), GetRValue(expected)) <= 6 && d(GetGValue(got), GetGValue(expected)) <= 6 &&
        d(GetBValue(got), GetBValue(expected)) <= 6)
        return ::testing::AssertionSuccess();
    char text[96];
    snprintf(text, sizeof text, "got %d,%d,%d expected %d,%d,%d", GetRValue(got), GetGValue(got), GetBValue(got),
             GetRValue(expected), GetGValue(expected), GetBValue(expected));
    return ::testing::AssertionFailure() << text;
}

}  // namespace

// The ramp's painting into a bitmap of its client size: the colour at a
// fraction of its width.
class RampPicture {
public:
    explicit RampPicture(HWND ramp) : m_ramp(ramp)
    {
        ::GetClientRect(ramp, &m_rect);
        HDC screen = ::GetDC(nullptr);
        m_dc = ::CreateCompatibleDC(screen);
        // The bitmap is made from the screen DC and not from m_dc. A new memory DC holds a
        // monochrome bitmap, and a bitmap compatible with it would lose the colours.
        m_bitmap = ::CreateCompatibleBitmap(screen, m_rect.right, m_rect.bottom);
        ::ReleaseDC(nullptr, screen);
        // The previous object is kept for the destructor, which must select it back before
        // deleting, because a bitmap still selected into a DC cannot be deleted. The ramp then
        // paints itself into the bitmap, so the picture does not depend on the page being visible.
        m_old = ::SelectObject(m_dc, m_bitmap);
        ::SendMessageA(ramp, WM_PRINTCLIENT, (WPARAM)m_dc, PRF_CLIENT);
    }
    ~RampPicture()
    {
        ::SelectObject(m_dc, m_old);
        ::DeleteObject(m_bitmap);
        ::DeleteDC(m_dc);
    }
    COLORREF At(double fraction) const
    {
        // Rounds to the nearest column. With a width of 340, fraction 0 is column 0, 0.5 is column
        // 170 and 1.0 is column 339, the last valid one. Multiplying by the full width would put
        // 1.0 outside the bitmap.
        int x = static_cast<int>(fraction * (m_rect.right - 1) + 0.5);
        return ::GetPixel(m_dc, x, m_rect.bottom / 2);
    }
    int Width() const { return m_rect.right; }

private:
    HWND m_ramp;
    RECT m_rect;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
};

TEST_F(Editor, QualityAndBitrateRampsShowTheirColours)
{
    Open(kstCompressProfile::FormatDVD);
    // The gradient control is a child of the placeholder from the dialog template and carries the
    // same control id, so it is found by class name inside the placeholder.
    HWND quality = ::FindWindowExA(Control(ID_PAGE_MPEG, IDC_QUALITY_RAMP), nullptr, "MFCGradientCtrl", nullptr);
    ASSERT_TRUE(quality);
    EXPECT_EQ(::GetDlgCtrlID(quality), IDC_QUALITY_RAMP);
    RampPicture q(quality);
    EXPECT_EQ(q.Width(), 340);
    EXPECT_TRUE(Near(q.At(0.0), RGB(0, 255, 0)));
    EXPECT_TRUE(Near(q.At(0.5), RGB(255, 255, 0)));
    EXPECT_TRUE(Near(q.At(0.7), RGB(255, 127, 0)));
    EXPECT_TRUE(Near(q.At(1.0), RGB(255, 0, 0)));
    // Between two pegs the colour lies on the line joining them.
    EXPECT_TRUE(Near(q.At(0.25), RGB(128, 255, 0)));

    // The three bitrate ramps run the other way round from the quality ramp: red at the low end,
    // green at the high end. They are 10 pixels wider than the inside of their holder.
    struct Ramp {
        UINT page, id;
    } ramps[] = {{ID_PAGE_VCD, IDC_VCD_RAMP}, {ID_PAGE_SVCD, IDC_SVCD_RAMP}, {ID_PAGE_DVD, IDC_DVD_RAMP}};
    for (const Ramp& r : ramps) {
        SCOPED_TRACE(r.id);
        HWND holder = Control(r.page, r.id);
        HWND ramp = ::FindWindowExA(holder, nullptr, "MFCGradientCtrl", nullptr);
        ASSERT_TRUE(ramp);
        RECT inner;
        ::GetClientRect(holder, &inner);
        RampPicture b(ramp);
        EXPECT_EQ(b.Width(), inner.right + 10);
        EXPECT_TRUE(Near(b.At(0.0), RGB(255, 0, 0)));
        EXPECT_TRUE(Near(b.At(0.2), RGB(255, 127, 0)));
        EXPECT_TRUE(Near(b.At(0.4), RGB(255, 255, 0)));
        EXPECT_TRUE(Near(b.At(1.0), RGB(0, 255, 0)));
    }
}

// ---- WMV, 3GP and MP4 pages --------------------------------------------------------

TEST_F(Editor, Mp4SliderStoresKilobitsAndBuiltInsLockCodecAndContainer)
{
    Open(kstCompressProfile::FormatMP4);
    // A user MP4 profile: the slider, codec and container are its own.
    {
        AddProfileAnswer answer("Phone");
        Click(ID_PAGE_MP4, IDC_PROFILE_NEW);
    }
    dsuMPEG4CompressProfile* mp4 = editor.m_Profile.GetCurrentMPEG4Profile();
    ASSERT_TRUE(mp4);
    ASSERT_FALSE(mp4->standard);
    EXPECT_EQ(::SendMessageA(Control(ID_PAGE_MP4, IDC_MP4_BITRATE), TBM_GETRANGEMAX, 0, 0), 1500);
    // The slider counts kilobits while the profile stores bits: position 700 becomes 700000, and
    // the text field shows 700. The DVD slider in contrast works in bits directly.
    Drag(ID_PAGE_MP4, IDC_MP4_BITRATE, 700);
    EXPECT_EQ(mp4->bitrate, 700000);
    EXPECT_EQ(Text(Control(ID_PAGE_MP4, IDC_MP4_BITRATE_TEXT)), "700");
    ::SetFocus(Own(IDC_CF_TREE));
    // The focus was moved to the tree first, so the update pass is free to write the slider and
    // text back from the profile. Getting 700 again shows that the conversion works in both
    // directions.
    editor.GetPage(ID_PAGE_MP4)->UpdateDialogControls(&editor, FALSE);
    EXPECT_EQ(::SendMessageA(Control(ID_PAGE_MP4, IDC_MP4_BITRATE), TBM_GETPOS, 0, 0), 700);
    EXPECT_EQ(Text(Control(ID_PAGE_MP4, IDC_MP4_BITRATE_TEXT)), "700");

    Choose(ID_PAGE_MP4, IDC_MP4_CONTAINER, 2);
    EXPECT_EQ(mp4->GetMuxType(), dsuMPEG4CompressProfile::MuxPSP);
    Choose(ID_PAGE_MP4, IDC_MP4_CODEC, 1);
    EXPECT_EQ(mp4->m_VideoCodec, dsuMPEG4CompressProfile::CodecH264);
    EXPECT_EQ(Items(Control(ID_PAGE_MP4, IDC_MP4_CONTAINER)),
              (std::vector<std::string>{"Standard MP4", "Apple iPod/iPhone/..", "Sony Playstation Portable"}));

    // A built-in profile: both combos disabled, a container command ignored.
    int builtIn = -1;
    // Picks the last built-in entry. Its array index is used as the list position too; the
    // assertion on "standard" after the choice confirms that the two agree.
    for (int i = 0; i < editor.m_Profile.MPEG4Profiles.GetSize(); ++i)
        if (editor.m_Profile.MPEG4Profiles[i]->standard)
            builtIn = i;
    ASSERT_GE(builtIn, 0);
    Choose(ID_PAGE_MP4, IDC_PROFILE_COMBO, builtIn);
    dsuMPEG4CompressProfile* fixed = editor.m_Profile.GetCurrentMPEG4Profile();
    ASSERT_TRUE(fixed->standard);
    EXPECT_FALSE(::IsWindowEnabled(Control(ID_PAGE_MP4, IDC_MP4_CODEC)));
    EXPECT_FALSE(::IsWindowEnabled(Control(ID_PAGE_MP4, IDC_MP4_CONTAINER)));
    const int kind = fixed->GetMuxType();
    // Chosen to differ from the current container, since otherwise an ignored command and an
    // obeyed one would leave the same value. The command is then sent to the page directly and
    // arrives although the combo is disabled, so the handler itself must refuse it.
    const int other = kind == dsuMPEG4CompressProfile::MuxPSP ? 0 : 2;
    ::SendMessageA(Control(ID_PAGE_MP4, IDC_MP4_CONTAINER), CB_SETCURSEL, other, 0);
    ::SendMessageA(editor.GetPage(ID_PAGE_MP4)->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_MP4_CONTAINER, CBN_SELENDOK),
                   (LPARAM)Control(ID_PAGE_MP4, IDC_MP4_CONTAINER));
    EXPECT_EQ(fixed->GetMuxType(), kind);
}

TEST_F(Editor, TheFourthWmvAudioEntryIsSettingThree)
{
    Open(kstCompressProfile::FormatWMV);
    // Counted after Open, so the log excerpt contains what the choice wrote and not the entries
    // from opening.
    const int logged = g_Logger->GetCount();
    HWND audio = Control(ID_PAGE_WMV, IDC_WMV_AUDIO);
    EXPECT_EQ(Items(audio), (std::vector<std::string>{"8 kBits Mono", "16 kBits Mono", "20 kBits Stereo",
                                                      "40 kBits Stereo", "64 kBits Stereo", "128 kBits Stereo"}));
    Choose(ID_PAGE_WMV, IDC_WMV_AUDIO, 3);
    EXPECT_NE(LogSince(logged).find("Setting WMV Audio-Profile 3\n"), std::string::npos) << LogSince(logged);
    // What is stored is the position in the list and not a bit rate: 3 stands for "40 kBits
    // Stereo".
    EXPECT_EQ(editor.m_Profile.GetCurrentWMVProfile()->m_WMVProfileGenerator.GetAudioBitrate(), 3);
    for (UINT hidden : {IDC_WMV_VERSION, IDC_WMV_PROFILE, IDC_WMV_VERSION_LABEL, IDC_WMV_PROFILE_LABEL})
        EXPECT_FALSE(::GetWindowLongA(Control(ID_PAGE_WMV, hidden), GWL_STYLE) & WS_VISIBLE) << hidden;
    EXPECT_EQ(::SendMessageA(Control(ID_PAGE_WMV, IDC_WMV_BITRATE), TBM_GETRANGEMAX, 0, 0), 7000);
    EXPECT_EQ(::SendMessageA(Control(ID_PAGE_WMV, IDC_WMV_BITRATE), TBM_GETRANGEMIN, 0, 0), 18);
}

// ---- preprocessing ----------------------------------------------------------------------

TEST_F(Editor, FrameRatesAndSizesFollowTheFormat)
{
    Open(kstCompressProfile::FormatDVD);
    // A built-in DVD profile keeps its rate (the list is disabled); a user
    // profile chooses.
    EXPECT_FALSE(::IsWindowEnabled(Control(ID_PAGE_PREPROCESSING, IDC_FRAMERATE)));
    {
        AddProfileAnswer answer("Rates");
        Click(ID_PAGE_MPEG, IDC_PROFILE_NEW);
    }
    EXPECT_TRUE(::IsWindowEnabled(Control(ID_PAGE_PREPROCESSING, IDC_FRAMERATE)));
    HWND rates = Control(ID_PAGE_PREPROCESSING, IDC_FRAMERATE);
    EXPECT_EQ(Items(rates), (std::vector<std::string>{"24 Hz (Pal)", "25 Hz (Pal)", "23.97 Hz (NTSC)",
                                                      "29.97 Hz (NTSC)", "30 Hz (NTSC)", "Auto"}));
    Choose(ID_PAGE_PREPROCESSING, IDC_FRAMERATE, 1);
    // The DVD list offers a selection of the rates, so position and mode differ: "25 Hz (Pal)" is
    // at position 1 but is mode 4. The page has to translate between them, whereas the full AVI
    // list below needs no translation.
    EXPECT_EQ(editor.m_Profile.m_pCurrentPreprocessing->m_StandardFramerates.GetMode(), 4);

    Choose(ID_PAGE_GENERAL, IDC_FORMAT_COMBO, 3);  // AVI: all nine, position = mode
    EXPECT_EQ(Items(rates).size(), 9u);
    Choose(ID_PAGE_PREPROCESSING, IDC_FRAMERATE, 2);
    EXPECT_EQ(editor.m_Profile.m_pCurrentPreprocessing->m_StandardFramerates.GetMode(), 2);

    Choose(ID_PAGE_GENERAL, IDC_FORMAT_COMBO, 6);  // 3GP
    EXPECT_EQ(Items(Control(ID_PAGE_PREPROCESSING, IDC_RESOLUTION)),
              (std::vector<std::string>{"128x96", "160x120", "176x144", "320x240", "352x240 (VCD NTSC)",
                                        "352x288 (VCD PAL)"}));
}

TEST_F(Editor, ACustomCropTakesTypedAmountsAndKeepsTheEditsText)
{
    Open(kstCompressProfile::FormatAVI);
    CPreprocessing* pre = editor.m_Profile.m_pCurrentPreprocessing;
    ASSERT_TRUE(pre);
    HWND h = Control(ID_PAGE_PREPROCESSING, IDC_CROP_H);
    editor.GetPage(ID_PAGE_PREPROCESSING)->UpdateDialogControls(&editor, FALSE);
    EXPECT_FALSE(::IsWindowEnabled(h));
    Choose(ID_PAGE_PREPROCESSING, IDC_CROP_MODE, CStandardCrop::Custom);
    EXPECT_EQ(pre->m_StandardCrop.GetMode(), CStandardCrop::Custom);
    // No update pass has run since the choice, so the handler for the crop mode enables the edit
    // itself.
    EXPECT_TRUE(::IsWindowEnabled(h));
    Type(ID_PAGE_PREPROCESSING, IDC_CROP_H, "16");
    EXPECT_EQ(pre->m_StandardCrop.GetWidth(), 16);
    // Typing on: while focused the update pass leaves the text as typed.
    Type(ID_PAGE_PREPROCESSING, IDC_CROP_H, "016");
    editor.GetPage(ID_PAGE_PREPROCESSING)->UpdateDialogControls(&editor, FALSE);
    EXPECT_EQ(Text(h), "016");
    EXPECT_EQ(pre->m_StandardCrop.GetWidth(), 16);
    ::SetFocus(Own(IDC_CF_TREE));
    editor.GetPage(ID_PAGE_PREPROCESSING)->UpdateDialogControls(&editor, FALSE);
    // Once the focus is elsewhere, the pass writes the stored number back and the leading zero
    // disappears. Doing so while the user types would disturb the text and the caret.
    EXPECT_EQ(Text(h), "16");
}

// ---- VirtualDub filters --------------------------------------------------------------

namespace {

std::vector<std::string> g_pluginQueue;

CString NextPlugin()
{
    // An empty path is how the chooser reports that the user cancelled, so a click more than there
    // are queued paths plays the cancelled case.
    if (g_pluginQueue.empty())
        return CString();
    CString path = g_pluginQueue.front().c_str();
    g_pluginQueue.erase(g_pluginQueue.begin());
    return path;
}

// The invert plug-in's instance data: its fourth word counts the
// configurations it saw.
long ConfiguredCount(const CVDubSetting& setting)
{
    // A long has four bytes on Windows, so the fourth word occupies bytes 12 to 15 and at least 16
    // bytes are needed. Missing or shorter data gives -1, which cannot be mistaken for a count.
    const long* words = reinterpret_cast<const long*>(setting.GetData());
    return words && setting.size >= 16 ? words[3] : -1;
}

}  // namespace

TEST_F(Editor, VirtualDubListAddsReordersAndConfigures)
{
    Open(kstCompressProfile::FormatAVI);
    dlgCaptureFormat::SetPluginChooser(NextPlugin);
    g_pluginQueue = {PluginPath("invert"), PluginPath("failinit"), PluginPath("noconfig")};
    for (int i = 0; i < 3; ++i)
        Click(ID_PAGE_VDUB, IDC_VDUB_ADD);
    // The queue is empty after three clicks, so this fourth one receives the empty path.
    Click(ID_PAGE_VDUB, IDC_VDUB_ADD);  // cancelled: nothing added
    dlgCaptureFormat::SetPluginChooser(nullptr);
    // A reference to the live array, so the later checks see each change the page makes without
    // fetching it again.
    nArray<CVDubSetting>& filters = editor.m_Profile.m_pCurrentPreprocessing->m_VDubs;
    ASSERT_EQ(filters.GetSize(), 3);
    EXPECT_TRUE(filters[0].canConfigure);
    EXPECT_GT(filters[0].size, 0);
    EXPECT_FALSE(filters[1].canConfigure);  // fails to load: listed, not configurable
    HWND list = Control(ID_PAGE_VDUB, IDC_VDUB_LIST);
    ASSERT_EQ(::SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
    char line[MAX_PATH] = {};
    ::SendMessageA(list, LB_GETTEXT, 1, (LPARAM)line);
    EXPECT_EQ(std::string(line), PluginPath("failinit"));

    auto select = [&](int index) {
        ::SendMessageA(list, LB_SETCURSEL, index, 0);
        // LB_SETCURSEL notifies nobody, so the buttons that depend on the selected line are
        // brought up to date by an explicit pass.
        editor.GetPage(ID_PAGE_VDUB)->UpdateDialogControls(&editor, FALSE);
    };
    auto order = [&] {
        std::string names;
        for (int i = 0; i < filters.GetSize(); ++i) {
            // Reduces each path to its file name, so the expected order does not contain the
            // plug-in directory.
            std::string path = static_cast<const char*>(filters[i].path);
            names += path.substr(path.find_last_of("\\/") + 1) + " ";
        }
        return names;
    };
    // Higher on the second: the first two swap, the second line stays selected.
    select(1);
    Click(ID_PAGE_VDUB, IDC_VDUB_HIGHER);
    EXPECT_EQ(order(), "failinit.vdf invert.vdf noconfig.vdf ");
    EXPECT_EQ(::SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    // Lower on the first: the first two swap, the selection follows.
    select(0);
    Click(ID_PAGE_VDUB, IDC_VDUB_LOWER);
    EXPECT_EQ(order(), "invert.vdf failinit.vdf noconfig.vdf ");
    EXPECT_EQ(::SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    select(1);
    // The line now selected is failinit, which could not be loaded and so has nothing to
    // configure.
    EXPECT_FALSE(::IsWindowEnabled(Control(ID_PAGE_VDUB, IDC_VDUB_CONFIGURE)));
    select(2);
    // The last of the three lines has no lower neighbour to swap with.
    EXPECT_FALSE(::IsWindowEnabled(Control(ID_PAGE_VDUB, IDC_VDUB_LOWER)));

    // Configure keeps the plug-in's settings and hands them back next time.
    select(0);
    EXPECT_TRUE(::IsWindowEnabled(Control(ID_PAGE_VDUB, IDC_VDUB_CONFIGURE)));
    const int logged = g_Logger->GetCount();
    Click(ID_PAGE_VDUB, IDC_VDUB_CONFIGURE);
    EXPECT_NE(LogSince(logged).find("VirtualDub filter loaded.\n"), std::string::npos);
    ASSERT_TRUE(filters[0].serialized);
    // The plug-in increases its counter with each configuration. The second click reaches 2 just
    // because the data kept from the first was handed back; a fresh instance would report 1 again.
    EXPECT_EQ(ConfiguredCount(filters[0]), 1);
    Click(ID_PAGE_VDUB, IDC_VDUB_CONFIGURE);
    EXPECT_EQ(ConfiguredCount(filters[0]), 2);

    // A plug-in without a dialog changes nothing.
    select(2);
    // A copy and not a reference, because it has to hold the values from before the click.
    const CVDubSetting before = filters[2];
    Click(ID_PAGE_VDUB, IDC_VDUB_CONFIGURE);
    EXPECT_EQ(filters[2].serialized, before.serialized);
    EXPECT_EQ(filters[2].size, before.size);
    EXPECT_EQ(filters[2].GetData(), nullptr);

    // Acts on the selected line, which is still noconfig at index 2, and leaves the order of the
    // others alone.
    Click(ID_PAGE_VDUB, IDC_VDUB_REMOVE);
    EXPECT_EQ(order(), "invert.vdf failinit.vdf ");
}

// ---- round trip and the opener --------------------------------------------------------

namespace {

std::string SettingsPath(const char* name)
{
    // The directory is created on demand. If it already exists the call fails, which does no harm,
    // so its result is not looked at.
    std::string dir = mvxtest::fixtureDir() + "\\shell";
    ::CreateDirectoryA(dir.c_str(), nullptr);
    return dir + "\\" + name;
}

// The profile in the settings file's "ConvertModule" section.
class ConvertSection : public iArchiveItem {
public:
    explicit ConvertSection(kstCompressProfile& profile) : m_profile(profile) {}
    // The same call writes or reads, depending on the archive's mode. Saving and loading therefore
    // share one item name and cannot drift apart.
    void Serialize(iArchive* archive) override { archive->SerializeItem("m_Profile", &m_profile); }

private:
    kstCompressProfile& m_profile;
};

bool SaveSettings(kstCompressProfile& profile, const std::string& path)
{
    iArchive* archive = CreateArchive();
    // The archive must be set to storing before the section is serialized, otherwise the call
    // would not collect the values that Save writes out. The section holds just a reference, so it
    // can live on the stack for the duration of the call.
    archive->SetStoring(1);
    ConvertSection section(profile);
    archive->SerializeItem("ConvertModule", &section);
    bool saved = archive->Save(path.c_str());
    archive->Release();
    return saved;
}

bool LoadSettings(kstCompressProfile& profile, const std::string& path)
{
    iArchive* archive = CreateArchive();
    bool loaded = archive->Load(path.c_str());
    // If the file cannot be loaded, the profile is left untouched and false is returned. The
    // archive is released on both paths.
    if (loaded) {
        ConvertSection section(profile);
        archive->SerializeItem("ConvertModule", &section);
    }
    archive->Release();
    return loaded;
}

std::string Serialized(kstCompressProfile& profile)
{
    // Each call overwrites the same file, so states have to be compared through the returned
    // strings and not through the file.
    std::string path = SettingsPath("serialized.xml");
    EXPECT_TRUE(SaveSettings(profile, path));
    return mvxtest::readWholeText(path);
}

}  // namespace

TEST_F(Editor, ValuesOfEveryPageReachTheSettingsFileAndComeBack)
{
    Open(kstCompressProfile::FormatDVD);
    {
        // A user profile is needed because the built-in ones lock some of the settings changed
        // below, such as the matrix and the frame rate.
        AddProfileAnswer answer("Round DVD");
        Click(ID_PAGE_MPEG, IDC_PROFILE_NEW);
    }
    // Positions on this slider are in bits, so the profile must end up with exactly 6000000. The
    // number does not fit into a scroll message, so this also checks that the handler reads the
    // slider.
    Drag(ID_PAGE_DVD, IDC_DVD_BITRATE, 6000000);
    Choose(ID_PAGE_MPEG, IDC_QUANT_MATRIX, 2);
    Choose(ID_PAGE_MPEGAUDIO, IDC_AUDIO_BITRATE, 3);
    Choose(ID_PAGE_PREPROCESSING, IDC_ASPECT, 4);
    Choose(ID_PAGE_PREPROCESSING, IDC_CROP_MODE, CStandardCrop::Custom);
    Type(ID_PAGE_PREPROCESSING, IDC_CROP_H, "16");
    Choose(ID_PAGE_PREPROCESSING, IDC_RESOLUTION, 12);  // 640x480 (all modes offered)
    Choose(ID_PAGE_PREPROCESSING, IDC_FRAMERATE, 1);    // 25 Hz
    dlgCaptureFormat::SetPluginChooser(NextPlugin);
    g_pluginQueue = {PluginPath("invert")};
    Click(ID_PAGE_VDUB, IDC_VDUB_ADD);
    dlgCaptureFormat::SetPluginChooser(nullptr);
    ::SendMessageA(Control(ID_PAGE_VDUB, IDC_VDUB_LIST), LB_SETCURSEL, 0, 0);
    // The list's selection was set directly before, because Configure works on the selected line.
    // Afterwards the setting carries the plug-in's serialized data, which is checked below.
    Click(ID_PAGE_VDUB, IDC_VDUB_CONFIGURE);

    Choose(ID_PAGE_GENERAL, IDC_FORMAT_COMBO, 4);  // WMV
    Choose(ID_PAGE_WMV, IDC_WMV_AUDIO, 3);
    Choose(ID_PAGE_GENERAL, IDC_FORMAT_COMBO, 7);  // MP4
    {
        AddProfileAnswer answer("Round MP4");
        Click(ID_PAGE_MP4, IDC_PROFILE_NEW);
    }
    Drag(ID_PAGE_MP4, IDC_MP4_BITRATE, 900);
    Choose(ID_PAGE_MP4, IDC_MP4_CONTAINER, 1);
    // Leaves DVD and returns to it, so the checks that follow also show that switching formats
    // keeps each format's current profile and its values.
    Choose(ID_PAGE_GENERAL, IDC_FORMAT_COMBO, 2);  // back to DVD
    ::SetFocus(Own(IDC_CF_TREE));

    kstCompressProfile& edited = editor.m_Profile;
    MPEGProfile* dvd = edited.GetCurrentMPEGProfile();
    ASSERT_STREQ(dvd->name, "Round DVD");
    EXPECT_EQ(dvd->bitrate, 6000000);
    EXPECT_EQ(dvd->m_QuantizationMatrix, 2);
    EXPECT_EQ(dvd->m_MPEGAudioBitrate, 3);
    EXPECT_EQ(dvd->m_Preprocessing.m_AspectRatio, 4);
    EXPECT_EQ(dvd->m_Preprocessing.m_StandardCrop.GetWidth(), 16);
    EXPECT_EQ(dvd->m_Preprocessing.m_Resolution.GetMode(), 12);
    EXPECT_EQ(dvd->m_Preprocessing.m_StandardFramerates.GetMode(), 4);
    ASSERT_EQ(dvd->m_Preprocessing.m_VDubs.GetSize(), 1);
    EXPECT_TRUE(dvd->m_Preprocessing.m_VDubs[0].serialized);
    EXPECT_EQ(edited.GetCurrentWMVProfile()->m_WMVProfileGenerator.GetAudioBitrate(), 3);
    EXPECT_EQ(edited.GetCurrentMPEG4Profile()->bitrate, 900000);
    EXPECT_EQ(edited.GetCurrentMPEG4Profile()->GetMuxType(), dsuMPEG4CompressProfile::MuxIPod);

    // OK: the caller takes the copy and the settings file keeps it.
    kstCompressProfile saved;
    // The assignment must produce a complete copy, nested profiles and plug-in data included,
    // because the file is written from the copy and not from the edited profile.
    saved = edited;
    const std::string path = SettingsPath("encoding_options.xml");
    ASSERT_TRUE(SaveSettings(saved, path));
    kstCompressProfile loaded;
    ASSERT_TRUE(LoadSettings(loaded, path));

    // Reopened on the loaded profile, the editor shows the same values.
    editor.DestroyWindow();
    dlgCaptureFormat again;
    // The profile is assigned before Create, as in Open, because the pages are filled during
    // creation.
    again.m_Profile = loaded;
    ASSERT_TRUE(again.Create(IDD_CAPTURE_FORMAT, nullptr));
    // From here on Control and the helpers built on it drive the second dialog; the first one has
    // lost its window.
    active = &again;
    auto control = [&](UINT page, UINT id) { return Control(page, id); };
    EXPECT_EQ(::SendMessageA(control(ID_PAGE_DVD, IDC_DVD_BITRATE), TBM_GETPOS, 0, 0), 6000000);
    EXPECT_EQ(::SendMessageA(control(ID_PAGE_MPEG, IDC_QUANT_MATRIX), CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(::SendMessageA(control(ID_PAGE_MPEGAUDIO, IDC_AUDIO_BITRATE), CB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(::SendMessageA(control(ID_PAGE_PREPROCESSING, IDC_ASPECT), CB_GETCURSEL, 0, 0), 4);
    EXPECT_EQ(::SendMessageA(control(ID_PAGE_PREPROCESSING, IDC_CROP_MODE), CB_GETCURSEL, 0, 0), 5);
    // The crop edits receive their text from the update pass, so it has to run before they are
    // read.
    again.GetPage(ID_PAGE_PREPROCESSING)->UpdateDialogControls(&again, FALSE);
    EXPECT_EQ(Text(control(ID_PAGE_PREPROCESSING, IDC_CROP_H)), "16");
    EXPECT_EQ(Text(control(ID_PAGE_PREPROCESSING, IDC_RESOLUTION)), "640x480");
    EXPECT_EQ(Text(control(ID_PAGE_PREPROCESSING, IDC_FRAMERATE)), "25 Hz (Pal)");
    EXPECT_EQ(::SendMessageA(control(ID_PAGE_VDUB, IDC_VDUB_LIST), LB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(Text(control(ID_PAGE_MPEG, IDC_PROFILE_COMBO)), "Round DVD");
    Choose(ID_PAGE_GENERAL, IDC_FORMAT_COMBO, 4);  // WMV
    EXPECT_EQ(::SendMessageA(control(ID_PAGE_WMV, IDC_WMV_AUDIO), CB_GETCURSEL, 0, 0), 3);
    Choose(ID_PAGE_GENERAL, IDC_FORMAT_COMBO, 7);  // MP4
    EXPECT_EQ(Text(control(ID_PAGE_MP4, IDC_PROFILE_COMBO)), "Round MP4");
    again.GetPage(ID_PAGE_MP4)->UpdateDialogControls(&again, FALSE);
    EXPECT_EQ(::SendMessageA(control(ID_PAGE_MP4, IDC_MP4_BITRATE), TBM_GETPOS, 0, 0), 900);
    EXPECT_EQ(::SendMessageA(control(ID_PAGE_MP4, IDC_MP4_CONTAINER), CB_GETCURSEL, 0, 0), 1);
    // The second dialog is a local object, so the pointer goes back to the member before the local
    // one ends.
    active = &editor;
    again.DestroyWindow();
}

TEST(EditOptions, CancelAfterNewDelAndEditsLeavesTheProfileAndOkTakesTheEdits)
{
    InstallShellProfileHost();
    kstCompressProfile profile;
    profile.SelectVideoFormat(kstCompressProfile::FormatDVD);
    profile.UpdateCurrentPreprocessing();
    // Taken as text before anything is edited; both runs are measured against it.
    const std::string before = Serialized(profile);

    // The pages are children of the editor under their page ids.
    auto page = [](HWND editor, UINT id) { return ::GetDlgItem(editor, id); };
    // Posted for commands that open a dialog. New sent from inside the script would not return
    // until the add dialog had closed, and the script, which has to answer that dialog, would be
    // stuck in its own call.
    auto post = [](HWND page, UINT id, int code) {
        ::PostMessageA(page, WM_COMMAND, MAKEWPARAM(id, code), (LPARAM)::GetDlgItem(page, id));
    };
    // Sent for commands that finish at once, so one edit is complete before the next begins.
    auto send = [](HWND page, UINT id, int code) {
        ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, code), (LPARAM)::GetDlgItem(page, id));
    };
    int step = 0;
    bool cancel = true;
    // Kept in a variable because both runs use it. It reads step and cancel by reference, so they
    // are set again before the second run.
    std::function<bool()> steps = [&] {
        HWND dialog = FindModalDialog();
        if (!dialog)
            return false;
        // The front modal dialog changes as the script goes on, so each step also checks for a
        // control that belongs to the dialog it expects. Step 2 waits in this way until the add
        // dialog has gone and the editor is in front again.
        if (step == 0 && page(dialog, ID_PAGE_MPEG)) {
            post(page(dialog, ID_PAGE_MPEG), IDC_PROFILE_NEW, BN_CLICKED);
            step = 1;
        } else if (step == 1 && ::GetDlgItem(dialog, IDC_ADD_NAME)) {
            ::SetDlgItemTextA(dialog, IDC_ADD_NAME, "Gone");
            ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            step = 2;
        } else if (step == 2 && page(dialog, ID_PAGE_MPEG)) {
            // Del the new one, New again, edit, then leave.
            send(page(dialog, ID_PAGE_MPEG), IDC_PROFILE_DEL, BN_CLICKED);
            // By now Del has removed the profile named "Gone". The aspect change then goes to the
            // profile that Del made current, and the switch to entry 7 makes MP4 the format the OK
            // run must deliver.
            HWND aspect = ::GetDlgItem(page(dialog, ID_PAGE_PREPROCESSING), IDC_ASPECT);
            ::SendMessageA(aspect, CB_SETCURSEL, 3, 0);
            send(page(dialog, ID_PAGE_PREPROCESSING), IDC_ASPECT, CBN_SELENDOK);
            HWND formats = ::GetDlgItem(page(dialog, ID_PAGE_GENERAL), IDC_FORMAT_COMBO);
            ::SendMessageA(formats, CB_SETCURSEL, 7, 0);
            send(page(dialog, ID_PAGE_GENERAL), IDC_FORMAT_COMBO, CBN_SELENDOK);
            ::PostMessageA(dialog, WM_COMMAND, cancel ? IDCANCEL : IDOK, 0);
            step = 3;
            return true;
        }
        return false;
    };
    {
        ModalScript script(steps);
        EXPECT_FALSE(profile.EditOptions());
    }
    // Shows that the script ran to its end. A dialog that closed early would also return false,
    // and the comparison below would then prove nothing.
    EXPECT_EQ(step, 3);
    // Compared inside EXPECT_TRUE, which keeps the two complete settings texts out of the failure
    // message.
    EXPECT_TRUE(Serialized(profile) == before);

    step = 0;
    cancel = false;
    {
        ModalScript script(steps);
        EXPECT_TRUE(profile.EditOptions());
    }
    EXPECT_EQ(profile.GetVideoFormat(), kstCompressProfile::FormatMP4);
    EXPECT_FALSE(Serialized(profile) == before);
}

// ---- crop editor -------------------------------------------------------------------------

namespace {

class CropEditor : public ::testing::Test {
protected:
    void Open(int width, int height, int cropH, int cropV)
    {
        crop.m_nSourceWidth = width;
        crop.m_nSourceHeight = height;
        crop.m_nCropH = cropH;
        crop.m_nCropV = cropV;
        // With a size of zero no picture is attached, which is the case the test for a track
        // without picture size needs. The widths used with a picture, 720 and 1024, give rows of
        // 2160 and 3072 bytes, both multiples of four, so the rows need no padding.
        if (width > 0 && height > 0) {
            // One colour: 24-bit rows store blue, green, red.
            std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
            for (size_t i = 0; i < pixels.size(); i += 3) {
                pixels[i] = 0x30;
                pixels[i + 1] = 0x20;
                pixels[i + 2] = 0x10;
            }
            picture.Create(width, height, 24, pixels.data());
            // The dialog holds a pointer to the fixture's picture, so the picture has to live for
            // as long as the window draws. TearDown destroys the window before the members go.
            crop.m_pPicture = &picture;
        }
        ASSERT_TRUE(crop.Create(IDD_CROP_TRACK, nullptr));
        crop.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        if (crop.GetSafeHwnd())
            crop.DestroyWindow();
    }
    HWND Item(UINT id) { return ::GetDlgItem(crop.m_hWnd, id); }
    // The user moves a slider; its repaint tells the dialog, the partner's
    // repaint follows.
    void Move(UINT id, UINT partner, int position)
    {
        ::SendMessageA(Item(id), TBM_SETPOS, TRUE, position);
        ::UpdateWindow(Item(id));
        ::UpdateWindow(Item(partner));
    }
    int Pos(UINT id) { return (int)::SendMessageA(Item(id), TBM_GETPOS, 0, 0); }
    std::string Text(UINT id)
    {
        char text[64] = {};
        ::GetDlgItemTextA(crop.m_hWnd, id, text, sizeof text);
        return text;
    }

    dlgCropTrackEdit crop;
    nDib picture;
};

}  // namespace

TEST_F(CropEditor, SlidersOfAnAxisMoveMirrorWiseAndTheBordersAreTinted)
{
    Open(720, 576, 0, 10);
    EXPECT_EQ(Text(IDC_CROP_SIZE), "720 x 576");
    // Both limits are half the picture size less 16: 720 / 2 - 16 = 344 and 576 / 2 - 16 = 272.
    EXPECT_EQ(crop.GetMaxH(), 344);
    EXPECT_EQ(crop.GetMaxV(), 272);
    EXPECT_EQ(::SendMessageA(Item(IDC_CROP_RIGHT), TBM_GETRANGEMAX, 0, 0), 344);
    EXPECT_EQ(::SendMessageA(Item(IDC_CROP_BOTTOM), TBM_GETRANGEMAX, 0, 0), 272);

    // The right and bottom sliders run backwards, so their position is the limit less the crop. A
    // left position of 40 puts the right one at 344 - 40 = 304; right at 300 means a crop of 344 -
    // 300 = 44; bottom at 262 means 272 - 262 = 10.
    Move(IDC_CROP_LEFT, IDC_CROP_RIGHT, 40);
    EXPECT_EQ(crop.m_nCropH, 40);
    EXPECT_EQ(Pos(IDC_CROP_RIGHT), 304);
    EXPECT_EQ(Text(IDC_CROP_TEXT), "h: 40 v: 10");
    Move(IDC_CROP_RIGHT, IDC_CROP_LEFT, 300);
    EXPECT_EQ(crop.m_nCropH, 44);
    EXPECT_EQ(Pos(IDC_CROP_LEFT), 44);
    Move(IDC_CROP_BOTTOM, IDC_CROP_TOP, 262);
    EXPECT_EQ(crop.m_nCropV, 10);
    EXPECT_EQ(Pos(IDC_CROP_TOP), 10);
    EXPECT_EQ(Text(IDC_CROP_TEXT), "h: 44 v: 10");

    // The preview into a bitmap of the dialog's client size.
    RECT client;
    ::GetClientRect(crop.m_hWnd, &client);
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, client.right, client.bottom);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    crop.DrawPreview(dc);
    const RECT r = crop.GetPreviewRect();
    const int w = r.right - r.left, h = r.bottom - r.top;
    // The crop scaled from picture to preview pixels with integer division, as the drawing must do
    // it too. A preview 360 wide would give 360 * 44 / 720 = 22.
    const int cw = w * 44 / 720, ch = h * 10 / 576;
    // Probes sit one pixel to either side of a border's edge, so the borders must be wide enough
    // for these to fall on different sides and still inside the preview.
    ASSERT_GT(cw, 2);
    ASSERT_GT(ch, 2);
    const COLORREF inside = RGB(0x10, 0x20, 0x30);
    // The tint is a bitwise OR with 255, 64, 64 on the fill colour: red becomes 255, green 0x20 |
    // 64 = 96 and blue 0x30 | 64 = 112. These values have no bits in common with 64, so tinted and
    // untinted pixels differ in all three parts.
    const COLORREF tinted = RGB(0x10 | 255, 0x20 | 64, 0x30 | 64);
    struct Probe {
        int x, y;
        COLORREF expected;
    } probes[] = {
        {r.left + w / 2, r.top + h / 2, inside},  {r.left + cw - 1, r.top + h / 2, tinted},
        {r.left + cw + 1, r.top + h / 2, inside}, {r.right - 1, r.top + h / 2, tinted},
        {r.left + w / 2, r.top, tinted},          {r.left + w / 2, r.bottom - 1, tinted},
        {r.left + w / 2, r.top + ch + 1, inside},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(::GetPixel(dc, p.x, p.y), p.expected) << p.x << "," << p.y;
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

TEST_F(CropEditor, AWidePictureIsLetterboxed)
{
    Open(1024, 576, 0, 0);
    const RECT r = crop.GetPreviewRect();
    EXPECT_EQ(r.left, 8);
    EXPECT_EQ(r.top, 8);
    const double aspect = double(r.right - r.left) / (r.bottom - r.top);
    // 1024 by 576 is exactly 16 to 9. The tolerance allows for the preview's sides being whole
    // pixels.
    EXPECT_NEAR(aspect, 16.0 / 9.0, 0.02);
    // The horizontal sliders run under the preview, below its bottom.
    RECT left;
    ::GetWindowRect(Item(IDC_CROP_LEFT), &left);
    ::MapWindowPoints(nullptr, crop.m_hWnd, reinterpret_cast<POINT*>(&left), 2);
    // The slider's rectangle was converted from screen to client coordinates first, because the
    // preview rectangle is in client coordinates. The gap of 8 equals the preview's left and top
    // margin.
    EXPECT_EQ(left.top, r.bottom + 8);
}

TEST_F(CropEditor, ATrackWithoutPictureSizeOpens)
{
    Open(0, 0, 0, 0);
    EXPECT_EQ(Text(IDC_CROP_SIZE), "0 x 0");
    // Accepts zero as well as a negative limit; either leaves the slider no room.
    EXPECT_LE(::SendMessageA(Item(IDC_CROP_LEFT), TBM_GETRANGEMAX, 0, 0), 0);
    // Position 5 lies outside such a range, so the crop must stay at zero and not turn negative or
    // follow the slider.
    Move(IDC_CROP_LEFT, IDC_CROP_RIGHT, 5);
    EXPECT_EQ(crop.m_nCropH, 0);
}

TEST(CropEditorModal, CancelKeepsTheTracksCrop)
{
    struct {
        int h = 5, v = 6;
    } track;
    dlgCropTrackEdit crop(nullptr);
    crop.m_nSourceWidth = 720;
    crop.m_nSourceHeight = 576;
    crop.m_nCropH = track.h;
    crop.m_nCropV = track.v;
    // The repaint after the move is forced before Cancel is posted, because the dialog learns the
    // new position from it. Without that the crop might still be 5 at the end.
    ModalScript script([] {
        HWND dialog = FindModalDialog();
        if (!dialog || !::GetDlgItem(dialog, IDC_CROP_LEFT))
            return false;
        ::SendDlgItemMessageA(dialog, IDC_CROP_LEFT, TBM_SETPOS, TRUE, 100);
        ::UpdateWindow(::GetDlgItem(dialog, IDC_CROP_LEFT));
        ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    // The caller's part of the contract: the dialog changes its own fields while it is open, and
    // they are copied to the track on OK alone.
    if (crop.DoModal() == IDOK) {
        track.h = crop.m_nCropH;
        track.v = crop.m_nCropV;
    }
    EXPECT_EQ(crop.m_nCropH, 100);  // the dialog followed the slider ...
    EXPECT_EQ(track.h, 5);          // ... and the track kept its crop
    EXPECT_EQ(track.v, 6);
}

// ---- AVI page ------------------------------------------------------------------------------

namespace {

// The test compressors' controls (the module the codecs are created from).
struct TestCodecs {
    TestCodecs()
    {
        // Loading the module here also keeps it in memory between the codecs' lifetimes, so the
        // answer and the counters it holds are not lost. If loading fails, the two function
        // pointers stay null and the test asserts on them.
        module = ::LoadLibraryA(MVX_TEST_COMPRESSORS);
        if (module) {
            // The cast goes through void* because a direct cast between unlike function pointer
            // types draws a compiler warning.
            setAnswer = reinterpret_cast<void(WINAPI*)(HRESULT)>(
                reinterpret_cast<void*>(::GetProcAddress(module, "TestCodecSetDialogAnswer")));
            getCounts = reinterpret_cast<void(WINAPI*)(int*, int*, BYTE*)>(
                reinterpret_cast<void*>(::GetProcAddress(module, "TestCodecGetCounts")));
        }
    }
    ~TestCodecs()
    {
        // Restores the OK answer while the module is still loaded, so that a test which set Cancel
        // does not affect the next one. Calling the pointer after FreeLibrary could run into
        // unmapped code.
        if (setAnswer)
            setAnswer(S_OK);
        if (module)
            ::FreeLibrary(module);
    }
    // Returns the number of state hand-overs counted so far and, on request, the first integer of
    // the data handed over last. It calls getCounts without a check, so the caller must have
    // asserted that the pointer is set.
    int SetStateCalls(int* lastFirstWord = nullptr)
    {
        int dialogs = 0, calls = 0;
        BYTE last[16] = {};
        getCounts(&dialogs, &calls, last);
        if (lastFirstWord)
            std::memcpy(lastFirstWord, last, sizeof(int));
        return calls;
    }
    HMODULE module = nullptr;
    void(WINAPI* setAnswer)(HRESULT) = nullptr;
    void(WINAPI* getCounts)(int*, int*, BYTE*) = nullptr;
};

// Looks for the exact name and returns the first match or -1. The tests assert that the result is
// not negative before using it as a combo index.
int IndexOf(const std::vector<std::string>& items, const std::string& name)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == name)
            return static_cast<int>(i);
    return -1;
}

int FirstWord(const dsuVideoCompressor& codec)
{
    int word = -1;
    // Without a state the result stays -1. The cast is needed because GetState is not const; the
    // word is copied out with memcpy, so the bytes need no particular alignment.
    if (const_cast<dsuVideoCompressor&>(codec).GetState())
        std::memcpy(&word, const_cast<dsuVideoCompressor&>(codec).GetState(), sizeof word);
    return word;
}

}  // namespace

TEST_F(Editor, AviCodecsSetTheBitrateAndKeepTheirConfiguration)
{
    TestCodecs codecs;
    ASSERT_TRUE(codecs.setAnswer && codecs.getCounts);
    Open(kstCompressProfile::FormatAVI);
    dsuAVICompressProfile* avi = editor.m_Profile.GetCurrentAVIProfile();
    ASSERT_TRUE(avi);
    const std::vector<std::string> video = Items(Control(ID_PAGE_AVI, IDC_AVI_VIDEO_CODEC));
    const int cinepak = IndexOf(video, "Cinepak Video codec");
    const int xvid = IndexOf(video, "Morvantix Test XviD");
    const int elsewhere = IndexOf(video, "Morvantix XviD Test Codec");
    ASSERT_GE(cinepak, 0);
    ASSERT_GE(xvid, 0);
    ASSERT_GE(elsewhere, 0);
    HWND slider = Control(ID_PAGE_AVI, IDC_AVI_BITRATE);
    HWND text = Control(ID_PAGE_AVI, IDC_AVI_BITRATE_TEXT);
    auto refresh = [&] { editor.GetPage(ID_PAGE_AVI)->UpdateDialogControls(&editor, FALSE); };

    Choose(ID_PAGE_AVI, IDC_AVI_VIDEO_CODEC, cinepak);
    refresh();
    EXPECT_TRUE(avi->CompressVideo);
    // For this codec the bit rate cannot be set, so the slider and its text field are disabled
    // together.
    EXPECT_FALSE(avi->canVideoBitrate);
    EXPECT_FALSE(::IsWindowEnabled(slider));
    EXPECT_FALSE(::IsWindowEnabled(text));

    Choose(ID_PAGE_AVI, IDC_AVI_VIDEO_CODEC, xvid);
    refresh();
    EXPECT_TRUE(avi->canVideoBitrate);
    // The slider works in bits, from 1000000 to 8000000, while the text field shows kilobits:
    // 3500000 appears as 3500. The MP4 slider differs, as it counts kilobits itself.
    EXPECT_EQ(avi->bitrate, 3500000);
    EXPECT_TRUE(::IsWindowEnabled(slider));
    EXPECT_EQ(::SendMessageA(slider, TBM_GETRANGEMIN, 0, 0), 1000000);
    EXPECT_EQ(::SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), 8000000);
    EXPECT_EQ(::SendMessageA(slider, TBM_GETPOS, 0, 0), 3500000);
    EXPECT_EQ(Text(text), "3500");
    EXPECT_EQ(::SendMessageA(Control(ID_PAGE_AVI, IDC_AVI_VIDEO_CODEC), CB_GETCURSEL, 0, 0), xvid);

    Choose(ID_PAGE_AVI, IDC_AVI_VIDEO_CODEC, elsewhere);
    // This codec's name contains XviD as well, yet it gets no bit rate setting, so the word
    // somewhere in the name is not enough. The other codec is chosen again afterwards because the
    // configuration part below needs it.
    EXPECT_FALSE(avi->canVideoBitrate);
    Choose(ID_PAGE_AVI, IDC_AVI_VIDEO_CODEC, xvid);

    // The Layer-3 codec's first format sets the audio bit rate.
    const std::vector<std::string> audio = Items(Control(ID_PAGE_AVI, IDC_AVI_AUDIO_CODEC));
    const int layer3 = IndexOf(audio, "Morvantix Test MPEG Layer-3");
    ASSERT_GE(layer3, 0);
    Choose(ID_PAGE_AVI, IDC_AVI_AUDIO_CODEC, layer3);
    EXPECT_TRUE(avi->CompressAudio);
    EXPECT_TRUE(avi->canAudioBitrate);
    // Choosing the codec also picks its first format, and the rate comes from that one without a
    // separate choice. The format list then holds the codec's three entries.
    EXPECT_EQ(avi->m_AudioBitrate, 128000);
    EXPECT_EQ(::SendMessageA(Control(ID_PAGE_AVI, IDC_AVI_AUDIO_FORMAT), CB_GETCOUNT, 0, 0), 3);
    Choose(ID_PAGE_AVI, IDC_AVI_AUDIO_FORMAT, 1);
    EXPECT_EQ(avi->m_AudioCompressor.FormatIndex, 1);

    // Configure with OK keeps the state; the next dialog starts from it.
    dsuVideoCompressor& codec = avi->m_VideoCompressor;
    Click(ID_PAGE_AVI, IDC_AVI_CONFIGURE);
    EXPECT_TRUE(codec.icStateSerialized);
    EXPECT_EQ(FirstWord(codec), 1);
    // There was no saved state before the first dialog, so nothing was handed to the codec. The
    // second dialog receives the word 1 and leaves 2, which makes one hand-over.
    EXPECT_EQ(codecs.SetStateCalls(), 0);
    Click(ID_PAGE_AVI, IDC_AVI_CONFIGURE);
    int handed = 0;
    EXPECT_EQ(codecs.SetStateCalls(&handed), 1);
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(FirstWord(codec), 2);
    // Cancel keeps the configuration made before.
    codecs.setAnswer(S_FALSE);
    Click(ID_PAGE_AVI, IDC_AVI_CONFIGURE);
    EXPECT_TRUE(codec.icStateSerialized);
    EXPECT_EQ(FirstWord(codec), 2);
    // The cancelled dialog still received the saved state, so the hand-overs rise to 2 and the
    // word passed in is 2. Its result is dropped, and the stored word therefore stays at 2.
    EXPECT_EQ(codecs.SetStateCalls(&handed), 2);
    EXPECT_EQ(handed, 2);
    // A codec that can no longer be created loses its configuration.
    codec.m_sDisplayName = "@device:sw:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\gone";
    // The display name was changed to one that leads to no codec, so creating it fails. The saved
    // state must go together with its flag, or a later codec could be given data that belongs to
    // another.
    Click(ID_PAGE_AVI, IDC_AVI_CONFIGURE);
    EXPECT_FALSE(codec.icStateSerialized);
    EXPECT_EQ(codec.GetState(), nullptr);
}
