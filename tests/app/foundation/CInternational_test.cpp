// The language file: splitting, loading, and the walk over the main menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AfxWin.h"
#include "CInternational.h"
#include "FoundationTestFiles.h"
#include "FoundationTestIds.h"

namespace {

// The application whose main window's menu is walked.
CWinApp theApp("International test");

// Messages are collected instead of shown.
class TestInternational : public CInternational {
public:
    std::vector<std::string> messages;

protected:
    void ShowMessage(const CString& text) override { messages.push_back(static_cast<const char*>(text)); }
};

CString WriteLanguageFile(const std::string& name, const std::string& text)
{
    std::string path = CaseFolder() + "\\" + name;
    // EXPECT and not ASSERT, since gtest's fatal checks return without a value and cannot be used
    // in a function that gives one back.
    EXPECT_TRUE(WriteTextFile(path, text));
    return path.c_str();
}

// A main window with the test menu.
class MainWindow {
public:
    MainWindow()
    {
        m_Menu.LoadMenu(IDR_TEST_MENU);
        m_Window.CreateEx(0, AfxRegisterWndClass(0), "main", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr);
        m_Window.SetMenu(&m_Menu);
        // The translation finds the menu through the application's main window, so the window must
        // be registered here before ReplaceTitelsInMenu is called.
        theApp.m_pMainWnd = &m_Window;
    }
    ~MainWindow()
    {
        theApp.m_pMainWnd = nullptr;
        // DestroyWindow also destroys a menu that is still attached. The menu is taken off first
        // because m_Menu owns the handle and destroys it itself.
        m_Window.SetMenu(nullptr);
        m_Window.DestroyWindow();
    }
    // Texts in walk order: bar, File (Open, Save, Recent (One, Two)), Help (About).
    std::vector<std::string> Texts()
    {
        HMENU bar = m_Menu.GetSafeHmenu();
        HMENU file = GetSubMenu(bar, 0);
        // Positions count the separator: Open is 0, the separator 1, Save 2 and Recent 3.
        HMENU recent = GetSubMenu(file, 3);
        HMENU help = GetSubMenu(bar, 1);
        // Each submenu's items follow directly on its own title, depth first. kResourceTexts and
        // the lines of the language files in the menu tests rely on this order.
        return {Text(bar, 0),    Text(file, 0),   Text(file, 2), Text(file, 3),
                Text(recent, 0), Text(recent, 1), Text(bar, 1),  Text(help, 0)};
    }
    // GetMenuItemID gives 0 for a separator, so this fails if another item has moved to position 1
    // of File.
    bool SeparatorKept() { return GetMenuItemID(GetSubMenu(m_Menu.GetSafeHmenu(), 0), 1) == 0; }

private:
    static std::string Text(HMENU menu, int position)
    {
        // Zeroed, so that a failed read gives an empty text.
        char text[128] = {};
        GetMenuStringA(menu, position, text, sizeof(text), MF_BYPOSITION);
        return text;
    }
    CMenu m_Menu;
    CWnd m_Window;
};

const std::vector<std::string> kResourceTexts = {"&File", "&Open", "&Save", "&Recent", "One", "Two", "&Help", "&About"};

}  // namespace

TEST(LanguageFile, LineSplitterTable)
{
    struct Case {
        const char* line;
        bool kept;
        const char* f1;
        const char* f2;
        const char* f3;
    };
    // The first field ends at white space and keeps its comma, as does a second field without
    // quotes: "bare," stays whole. A quoted second field loses its quotes and a comma directly
    // behind them, and may lack the closing quote. The \\n in a text remains a backslash and an n;
    // splitting it is left to the menu walk.
    const Case cases[] = {
        {"IDR_MAINFRAME, \"&Datei\"", true, "IDR_MAINFRAME,", "&Datei", ""},
        {"IDR_MAINFRAME", true, "IDR_MAINFRAME", "", ""},
        {"  IDR_MAINFRAME  ", true, "IDR_MAINFRAME", "", ""},
        {"IDR_MAINFRAME, \"File\\nDatei\"", true, "IDR_MAINFRAME,", "File\\nDatei", ""},
        {"IDR_MAINFRAME,\t\"&Open\"", true, "IDR_MAINFRAME,", "&Open", ""},
        {"IDR_MAINFRAME, \"unclosed", true, "IDR_MAINFRAME,", "unclosed", ""},
        {"IDR_MAINFRAME, bare, rest", true, "IDR_MAINFRAME,", "bare,", "rest"},
        {"1273, \"IDS_FOLDER\", \"Konvertierte Videos\"", true, "1273,", "IDS_FOLDER", "Konvertierte Videos\""},
        {"1273 \"KEY\",  text after", true, "1273", "KEY", "text after"},
        {"a \"b\"", true, "a", "b", ""},
        {"a \"b\",", true, "a", "b", ""},
        {"a \"b\" ,", true, "a", "b", ","},  // only a comma right after the mark goes
        {", \"x\"", true, ",", "x", ""},
        {"// IDR_MAINFRAME, \"comment\"", false, "", "", ""},
        {"   // indented comment", false, "", "", ""},
        {"", false, "", "", ""},
        {" \t ", false, "", "", ""},
    };
    for (const Case& c : cases) {
        // The filled fields show that SplitLine sets all three, also for a line it rejects, where
        // they come back empty.
        CString f1 = "x", f2 = "x", f3 = "x";
        EXPECT_EQ(CInternational::SplitLine(c.line, f1, f2, f3), c.kept) << c.line;
        EXPECT_STREQ(f1, c.f1) << c.line;
        EXPECT_STREQ(f2, c.f2) << c.line;
        EXPECT_STREQ(f3, c.f3) << c.line;
    }
}

TEST(LanguageFile, LoadKeepsMenuLinesInFileOrder)
{
    TestInternational international;
    // The line ends are mixed on purpose: both \r\n and a bare \n have to end a line without
    // leaving anything in the texts.
    international.m_strLanguageFile =
        WriteLanguageFile("german.txt", "Version 22.06.2004\r\n"
                                        "// the menu\r\n"
                                        "\r\n"
                                        "IDR_MAINFRAME, \"&Datei\"\r\n"
                                        "1273, \"IDS_FOLDER\", \"Konvertierte Videos\"\r\n"
                                        "IDR_MAINFRAME\n"
                                        "IDR_OTHER, \"Anders\"\r\n");
    ASSERT_TRUE(international.LoadTranslation());
    EXPECT_TRUE(international.messages.empty());
    // The three entries are the two IDR_MAINFRAME lines and the IDR_OTHER line. The comment, the
    // blank line and the 1273 line give none.
    ASSERT_EQ(international.m_aMenuItems.GetSize(), 3);
    // The comma that SplitLine leaves on the first field is gone in the stored name, so it can be
    // compared with the plain menu name.
    EXPECT_STREQ(international.m_aMenuItems[0].strMenuName, "IDR_MAINFRAME");
    EXPECT_STREQ(international.m_aMenuItems[0].strItemText, "&Datei");
    // A line with only a name is kept with an empty text; it takes up a place in the walk and
    // blanks its item.
    EXPECT_STREQ(international.m_aMenuItems[1].strItemText, "");
    EXPECT_STREQ(international.m_aMenuItems[2].strMenuName, "IDR_OTHER");

    // Only the version line: loads, and the list is empty.
    international.m_strLanguageFile = WriteLanguageFile("english.txt", "Version 22.06.2004\n");
    EXPECT_TRUE(international.LoadTranslation());
    // The three entries of the first load are gone: a successful load replaces the list and does
    // not add to it.
    EXPECT_EQ(international.m_aMenuItems.GetSize(), 0);
}

TEST(LanguageFile, RefusedFilesSayWhyAndKeepTheEntries)
{
    TestInternational international;
    international.m_strLanguageFile =
        WriteLanguageFile("german.txt", "Version 22.06.2004\nIDR_MAINFRAME, \"&Datei\"\n");
    // This load leaves one entry, by which the refused loads below are measured.
    ASSERT_TRUE(international.LoadTranslation());
    std::string folder = CaseFolder();
    struct Case {
        std::string path;
        std::string content;  // written when not empty
        std::string message;
    };
    std::string trailing = folder + "\\trailing.txt";
    std::string lower = folder + "\\lower.txt";
    // Each case fails for a reason of its own: no point in the path, an extension in the wrong
    // case, no file, a space after the version, and a version in lower case. The version line thus
    // has to match exactly. The first path is not written either, yet its message is about the
    // point, so the path is checked before the file is opened.
    const Case cases[] = {
        {folder + "\\nopoint", "", "Not found point char in file's path: \"" + folder + "\\nopoint\""},
        {folder + "\\german.TXT", "Version 22.06.2004\n", "File must have an extention .txt, not \"TXT\""},
        {folder + "\\missing.txt", "", "Can not open txt file \"" + folder + "\\missing.txt\""},
        {trailing, "Version 22.06.2004 \nIDR_MAINFRAME\n",
         "That Version \"Version 22.06.2004 \" of file \"" + trailing + "\" is old, must be \"Version 22.06.2004\""},
        {lower, "version 22.06.2004\n",
         "That Version \"version 22.06.2004\" of file \"" + lower + "\" is old, must be \"Version 22.06.2004\""},
    };
    for (const Case& c : cases) {
        // Cases without content get no file, which the missing.txt case needs.
        if (!c.content.empty()) {
            ASSERT_TRUE(WriteTextFile(c.path, c.content));
        }
        // Without this the messages of earlier cases would add up and the comparison with exactly
        // one message would fail.
        international.messages.clear();
        international.m_strLanguageFile = c.path.c_str();
        EXPECT_FALSE(international.LoadTranslation()) << c.path;
        EXPECT_EQ(international.messages, std::vector<std::string>{c.message});
        // Still the one entry from before the loop: a refused file does not clear the list.
        EXPECT_EQ(international.m_aMenuItems.GetSize(), 1) << c.path;
    }
    // An extension that merely begins with "txt" passes.
    international.m_strLanguageFile = WriteLanguageFile("german.txtx", "Version 22.06.2004\n");
    EXPECT_TRUE(international.LoadTranslation());
}

TEST(MenuTranslation, TextsReplacedInWalkOrder)
{
    MainWindow window;
    // Checks the untouched menu first, so that a wrong resource is not taken for a fault of the
    // translation.
    ASSERT_EQ(window.Texts(), kResourceTexts);
    TestInternational international;
    // Entries are handed out by position among the lines of the named menu, not by matching the
    // old text. The IDR_OTHER line, the comment and the blank line use up no item, so "&Datei"
    // goes to the first title, File. In "&Open\\n&Oeffnen" only the part after the \n mark reaches
    // the menu.
    international.m_strLanguageFile = WriteLanguageFile("german.txt", "Version 22.06.2004\n"
                                                                      "IDR_OTHER, \"not this menu\"\n"
                                                                      "IDR_MAINFRAME, \"&Datei\"\n"
                                                                      "IDR_MAINFRAME, \"&Open\\n&Oeffnen\"\n"
                                                                      "// IDR_MAINFRAME, \"commented out\"\n"
                                                                      "\n"
                                                                      "IDR_MAINFRAME, \"&Speichern\"\n"
                                                                      "IDR_MAINFRAME, \"&Zuletzt\"\n"
                                                                      "IDR_MAINFRAME, \"Eins\"\n"
                                                                      "IDR_MAINFRAME\n"
                                                                      "IDR_MAINFRAME, \"&Hilfe\"\n");
    ASSERT_TRUE(international.LoadTranslation());
    EXPECT_TRUE(international.ReplaceTitelsInMenu("IDR_MAINFRAME", ""));
    EXPECT_STREQ(international.m_strMenuName, "IDR_MAINFRAME");
    // The eighth item (About) has no line and keeps its text; the line
    // without text blanks "Two".
    EXPECT_EQ(window.Texts(), (std::vector<std::string>{"&Datei", "&Oeffnen", "&Speichern", "&Zuletzt", "Eins", "",
                                                        "&Hilfe", "&About"}));
    // The separator takes no line: "&Oeffnen" goes to the item before it and "&Speichern" to the
    // one after it. It must also still be a separator.
    EXPECT_TRUE(window.SeparatorKept());
    EXPECT_TRUE(international.messages.empty());
}

TEST(MenuTranslation, WithoutEntriesOrWindow)
{
    TestInternational international;
    international.m_strLanguageFile = WriteLanguageFile("german.txt", "Version 22.06.2004\nIDR_OTHER, \"x\"\n");
    ASSERT_TRUE(international.LoadTranslation());
    // No MainWindow exists yet, so m_pMainWnd is null and the call fails with a message.
    EXPECT_FALSE(international.ReplaceTitelsInMenu("IDR_MAINFRAME", ""));
    EXPECT_EQ(international.messages, std::vector<std::string>{"ReplaceTitelsInMenu: Main Window is not found."});
    // Cleared so that the last check covers only the two calls made with a window.
    international.messages.clear();
    MainWindow window;
    // An empty menu name is refused, but without a message.
    EXPECT_FALSE(international.ReplaceTitelsInMenu("", ""));
    // Only an IDR_OTHER entry is loaded. Having no line for the named menu is no failure: the call
    // gives true and the menu keeps its texts.
    EXPECT_TRUE(international.ReplaceTitelsInMenu("IDR_MAINFRAME", ""));
    EXPECT_EQ(window.Texts(), kResourceTexts);
    EXPECT_TRUE(international.messages.empty());
}
