// CInternational: the main menu in the user's language. The language file
// ("german.txt" or "english.txt" in the folder above the program's folder,
// set by the application at start-up) holds, after the line
// "Version 22.06.2004", one line per item of the main window's menu in
// walk order:
//
//   // File menu
//   IDR_MAINFRAME, "&Datei"
//   IDR_MAINFRAME, "&Open\n&Oeffnen"      (the text after \n is used)
//   1273, "IDS_DEFAULT_FOLDER", "Konvertierte Videos"   (string lines: not used)
//
//   g_International.m_strLanguageFile = path;
//   if (g_International.LoadTranslation())
//       g_International.ReplaceTitelsInMenu("IDR_MAINFRAME", "");
//
// The walk numbers the items: the menu bar's items, each followed at once
// by its submenu, depth first; at the second and third level separators
// are skipped and not counted, at the fourth every item counts and no
// deeper level is walked. Item n takes the n-th entry from the first entry
// of the menu's name on. Failures are told in a message box captioned
// "CInternational" and give false. UI thread only.
#pragma once

#include "AfxString.h"
#include "nArray.h"

struct MENU_ITEM {
    CString strMenuName;
    CString strItemText;
    CString strCommandId;
    CString strDepth;
};

class CInternational {
public:
    CInternational();
    virtual ~CInternational();

    // Rebuilds m_aMenuItems from m_strLanguageFile; true when the file was
    // read to its end (a failed load leaves the entries as they were).
    bool LoadTranslation();
    // Rewrites the texts of the application main window's menu from the
    // entries of menuName; true when the walk ran.
    bool ReplaceTitelsInMenu(const char* menuName, const char* unused);

    // One line of a language file into up to three fields; false when the
    // line is a comment or empty.
    static bool SplitLine(const CString& line, CString& field1, CString& field2, CString& field3);

    int m_nLanguage;            // primary language: 9 English, 7 German
    CString m_strLanguageFile;  // full path of the language file
    CString m_strMenuName;      // of the last walk
    nArray<MENU_ITEM, const MENU_ITEM&> m_aMenuItems;

protected:
    // A plain box without owner, caption "CInternational", OK.
    virtual void ShowMessage(const CString& text);

private:
    void WalkMenu(void* menu, int level, int& number);
    void ReplaceItem(void* menu, int position, int number);
};

// The program's one instance.
extern CInternational g_International;
