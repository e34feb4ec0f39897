/*
 * Replaces the English texts of a dialog's controls with those of the thread's language. The
 * translations sit in one map, built from the string table on first use and again when the thread
 * language changes; both public functions look texts up there by exact match.
 */
#include "DialogTexts.h"

#include "DialogsResource.h"
#include "afx.h"

#include <map>

namespace {

// The English texts and their translations for one language, read once per
// thread language from the string table.
struct Translations {
    LANGID language = 0;
    bool loaded = false;
    std::map<std::string, std::string> texts;
};

const std::map<std::string, std::string>& TextsOfThreadLanguage()
{
    static Translations cache;
    const LANGID language = LANGIDFROMLCID(GetThreadLocale());
    if (cache.loaded && cache.language == language)
        return cache.texts;
    cache.texts.clear();
    cache.language = language;
    cache.loaded = true;
    // English needs no translations: the empty map counts as loaded and makes TranslateDialogTexts
    // return at once.
    if (PRIMARYLANGID(language) == LANG_ENGLISH)
        return cache.texts;
    HINSTANCE module = AfxGetResourceHandle();
    const WORD english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    for (UINT id = IDS_DIALOG_TEXT_FIRST;; ++id) {
        CString source, translated;
        // The first id without an English text ends the list, so a gap would hide all entries
        // after it.
        if (!source.LoadString(module, id, english))
            break;
        if (translated.LoadString(module, id) && translated != source)
            cache.texts[static_cast<const char*>(source)] = static_cast<const char*>(translated);
    }
    return cache.texts;
}

}  // namespace

std::string TranslateDialogText(const std::string& english)
{
    const std::map<std::string, std::string>& texts = TextsOfThreadLanguage();
    auto found = texts.find(english);
    return found == texts.end() ? english : found->second;
}

void TranslateDialogTexts(HWND dialog)
{
    if (!dialog || TextsOfThreadLanguage().empty())
        return;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char text[512] = "";
        // Controls without text are passed over; text beyond 511 characters is cut before the
        // lookup.
        if (GetWindowTextA(child, text, sizeof text) <= 0)
            continue;
        const std::string translated = TranslateDialogText(text);
        if (translated != text)
            SetWindowTextA(child, translated.c_str());
    }
}
