// The language-neutral templates in the thread's language: a German thread
// sees the options dialog, the encoding options and the converter, player
// and cutter pages in German, every translated text fits its control, and
// English leaves the templates as they are.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "DialogTexts.h"
#include "DialogsResource.h"
#include "EncodingOptionsResource.h"
#include "ShellResource.h"

namespace {

INT_PTR CALLBACK Quiet(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

// The texts of a template's controls after TranslateDialogTexts, in the
// language given; the ones that do not fit their control in the dialog's
// font go into tooWide (the pages' labels are sized by the skin instead).
std::set<std::string> TranslatedTexts(int templateId, LANGID language, std::set<std::string>* tooWide = nullptr)
{
    // The pages' panels are windows of the tab strip's plain class, and
    // their lists list views.
    static const bool classes = [] {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
        WNDCLASSA strip = {};
        strip.lpfnWndProc = DefWindowProcA;
        strip.hInstance = GetModuleHandleA(nullptr);
        strip.lpszClassName = "MvxTabStrip";
        return RegisterClassA(&strip) != 0;
    }();
    EXPECT_TRUE(classes);
    const LCID old = GetThreadLocale();
    SetThreadLocale(MAKELCID(language, SORT_DEFAULT));
    // The pages are child dialogs: they need a parent.
    HWND parent = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId), parent, Quiet, 0);
    std::set<std::string> texts;
    if (dialog) {
        TranslateDialogTexts(dialog);
        HDC dc = GetDC(dialog);
        HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            char text[512] = "", className[32] = "";
            GetWindowTextA(child, text, sizeof text);
            GetClassNameA(child, className, sizeof className);
            if (!*text)
                continue;
            texts.insert(text);
            const LONG style = GetWindowLongA(child, GWL_STYLE);
            const bool box = lstrcmpiA(className, "Button") == 0 && (style & 0xF) == BS_GROUPBOX;
            const bool check = lstrcmpiA(className, "Button") == 0 && (style & 0xF) == BS_AUTOCHECKBOX;
            if (tooWide && !box && (lstrcmpiA(className, "Static") == 0 || lstrcmpiA(className, "Button") == 0)) {
                SIZE extent = {};
                GetTextExtentPoint32A(dc, text, lstrlenA(text), &extent);
                RECT r;
                GetClientRect(child, &r);
                if (extent.cx + (check ? 16 : 0) > r.right)
                    tooWide->insert(text);
            }
        }
        SelectObject(dc, oldFont);
        ReleaseDC(dialog, dc);
        DestroyWindow(dialog);
    }
    DestroyWindow(parent);
    SetThreadLocale(old);
    return texts;
}

const LANGID kGerman = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);
const LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

}  // namespace

TEST(DialogTexts, GermanTemplatesShowGermanTextsThatFit)
{
    const struct {
        int templateId;
        bool measured;
        std::set<std::string> expected;
    } cases[] = {
        {IDD_OPTIONS, true, {"Ordner", "Ausgabe:", "Nach dem Kodieren herunterfahren", "Abbrechen", "OK"}},
        {IDD_PAGE_CONVERT,
         false,
         {"Filml\xe4nge:", "VIDEO-BITRATE:",
          "Gr\xf6\xdf"
          "e:"}},
        {IDD_PAGE_PLAYER, false, {"Aktueller Clip", "Wiedergabeliste"}},
        {IDD_PAGE_CUTTER, false, {"AKTUELLER CLIP:", "Zeitleiste"}},
        {IDD_CAPTURE_FORMAT,
         true,
         {"Zur\xfc"
          "ck",
          "Weiter", "Abbrechen"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.templateId);
        std::set<std::string> tooWide;
        const std::set<std::string> texts = TranslatedTexts(c.templateId, kGerman, c.measured ? &tooWide : nullptr);
        for (const std::string& text : c.expected)
            EXPECT_EQ(texts.count(text), 1u) << text;
        for (const std::string& text : tooWide)
            ADD_FAILURE() << "\"" << text << "\" does not fit its control";
    }
    EXPECT_EQ(TranslatedTexts(IDD_OPTIONS, kGerman).count("Folders"), 0u);
}

TEST(DialogTexts, EnglishTemplatesStayAsTheyAre)
{
    const std::set<std::string> texts = TranslatedTexts(IDD_OPTIONS, kEnglish);
    for (const char* text : {"Folders", "Output:", "Shutdown after coding", "Cancel"})
        EXPECT_EQ(texts.count(text), 1u) << text;
    // The encoding options' page buttons too.
    const std::set<std::string> options = TranslatedTexts(IDD_CAPTURE_FORMAT, kEnglish);
    for (const char* text : {"Back", "Next", "Cancel"})
        EXPECT_EQ(options.count(text), 1u) << text;
    EXPECT_EQ(TranslateDialogText("Movie Length:"), "Movie Length:");
}
