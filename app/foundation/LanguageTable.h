// The language table of DVD audio and subtitle streams: ISO 639-2 in the
// alphabetical order of the English names, one row per name of a language,
// the terminology code of a language with two codes in a nameless row after
// it, names in Windows-1252, German as "Deutsch", and an empty last row.
//
//   CString name;
//   GetLanguageName(name, "EN");   // "English" (the code is lower-cased)
//   GetLanguageName(name, "nl");   // "Dutch" (cut before the first ";")
//   GetLanguageName(name, "xx");   // ""
#pragma once

#include "AfxString.h"

struct LanguageRow {
    const char* name;   // "" for a second-code row and the last row
    const char* code3;  // ISO 639-2 (bibliographic where there are two)
    const char* code2;  // ISO 639-1, "" when the language has none
};

// The rows, the empty last row included.
const LanguageRow* GetLanguageTable();
int GetLanguageTableSize();

// The name of the first row whose two-letter code equals the first two
// characters of code (lower-cased), cut before a ";" that follows its first
// character; "" for an unknown code, a null code, and an empty one (a DVD
// stream without a language names none).
void GetLanguageName(CString& out, const char* code);
