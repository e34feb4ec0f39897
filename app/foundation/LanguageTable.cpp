/*
 * Serves the built-in language rows and finds a name by comparing the lower-cased two-letter code
 * with them in table order.
 */
#include "LanguageTable.h"

#include <cctype>
#include <cstring>

namespace {

// Generated at build time from the ISO 639-2 list (GenerateLanguageTable.cmake).
const LanguageRow kLanguages[] = {
#include "LanguageRows.inc"
};

}  // namespace

const LanguageRow* GetLanguageTable()
{
    return kLanguages;
}

int GetLanguageTableSize()
{
    return static_cast<int>(sizeof(kLanguages) / sizeof(kLanguages[0]));
}

void GetLanguageName(CString& out, const char* code)
{
    out.Empty();
    if (!code || !code[0])
        return;
    // A one-character code brings its own NUL as the second byte, so nothing past its end is read.
    char key[3] = {code[0], code[1], 0};
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const LanguageRow& row : kLanguages) {
        if (std::strcmp(row.code2, key) != 0 || !row.code2[0])
            continue;
        // A leading ";" is no cut, or the name would come out empty.
        const char* cut = std::strchr(row.name, ';');
        if (cut && cut > row.name)
            out = CString(row.name, static_cast<int>(cut - row.name));
        else
            out = row.name;
        return;
    }
}
