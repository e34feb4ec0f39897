/*
 * Replaces the captions of the main window's menu with translated ones, matched purely by
 * position. LoadTranslation must run first: it checks the file, cuts its lines with SplitLine and
 * fills m_aMenuItems. ReplaceTitelsInMenu then goes along the menu bar and, through WalkMenu, down
 * the submenus, handing ReplaceItem a position and a running number that selects the entry. File
 * and menu must therefore agree in order and count: one missing line shifts the captions after it.
 */
#include "CInternational.h"

#include <share.h>

#include <cstdio>
#include <string>

#include "AfxWin.h"

CInternational g_International;

namespace {

const char kVersionLine[] = "Version 22.06.2004";

// One line of the file without its line end; false at the end of the file.
bool ReadLine(FILE* file, CString& line)
{
    // A line longer than the 511 characters chunk can hold arrives in pieces and is joined here.
    // The flag any tells a blank line (true, empty text) from the end of the file (false); a last
    // line without a line end still counts.
    std::string text;
    char chunk[512];
    bool any = false;
    while (std::fgets(chunk, sizeof(chunk), file)) {
        any = true;
        text += chunk;
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
            break;
        }
    }
    line = text.c_str();
    return any;
}

}  // namespace

CInternational::CInternational() : m_nLanguage(0) {}

CInternational::~CInternational() = default;

void CInternational::ShowMessage(const CString& text)
{
    MessageBoxA(nullptr, text, "CInternational", MB_OK);
}

bool CInternational::SplitLine(const CString& input, CString& field1, CString& field2, CString& field3)
{
    // The fields are emptied before input is copied, so input must not be the same object as one
    // of them.
    field1.Empty();
    field2.Empty();
    field3.Empty();
    CString line = input;
    line.Replace('\t', ' ');
    line.Trim();
    if (line.IsEmpty() || line.Left(2) == "//")
        return false;
    // Tabs are blanks by now, so one search finds either. In IDR_MAINFRAME, "&Datei" the blank is
    // at 14: field1 keeps its comma, which LoadTranslation cuts off, and field2 becomes &Datei
    // without its quotes.
    int blank = line.Find(' ');
    if (blank < 0) {
        field1 = line;
        return true;
    }
    field1 = line.Left(blank);
    CString rest = line.Mid(blank + 1);
    if (rest.IsEmpty())
        return true;
    rest.TrimLeft();
    int end;
    if (!rest.IsEmpty() && rest[0] == '"') {
        rest = rest.Mid(1);
        end = rest.Find('"');
    } else {
        end = rest.Find(' ');
    }
    if (end < 0) {
        field2 = rest;
        return true;
    }
    field2 = rest.Left(end);
    CString remainder = rest.Mid(end + 1);
    if (remainder.IsEmpty())
        return true;
    if (remainder[0] == ',')
        remainder.SetAt(0, ' ');
    remainder.TrimLeft();
    if (remainder.IsEmpty())
        return true;
    if (remainder[0] == '"')
        remainder = remainder.Mid(1);
    field3 = remainder;
    return true;
}

bool CInternational::LoadTranslation()
{
    CString message;
    int point = m_strLanguageFile.ReverseFind('.');
    if (point < 0) {
        message.Format("Not found point char in file's path: \"%s\"", static_cast<const char*>(m_strLanguageFile));
        ShowMessage(message);
        return false;
    }
    CString extension = m_strLanguageFile.Mid(point + 1);
    if (extension.Left(3) != "txt") {
        message.Format("File must have an extention .txt, not \"%s\"", static_cast<const char*>(extension));
        ShowMessage(message);
        return false;
    }
    FILE* file = _fsopen(m_strLanguageFile, "rt", _SH_DENYNO);
    if (!file) {
        message.Format("Can not open txt file \"%s\"", static_cast<const char*>(m_strLanguageFile));
        ShowMessage(message);
        return false;
    }
    CString line;
    if (ReadLine(file, line) && line != kVersionLine) {
        std::fclose(file);
        message.Format("That Version \"%s\" of file \"%s\" is old, must be \"%s\"", static_cast<const char*>(line),
                       static_cast<const char*>(m_strLanguageFile), kVersionLine);
        ShowMessage(message);
        return false;
    }
    // The old entries go only after the checks of name, access and version have passed.
    m_aMenuItems.RemoveAll();
    CString field1, field2, field3;
    while (ReadLine(file, line)) {
        if (!SplitLine(line, field1, field2, field3))
            continue;
        if (field1 == ",")
            field1.Empty();
        // The test for an empty field must come first, since the index would otherwise be -1.
        if (!field1.IsEmpty() && field1[field1.GetLength() - 1] == ',')
            field1 = field1.Left(field1.GetLength() - 1);
        if (field1.Left(4) == "IDR_") {
            MENU_ITEM item;
            item.strMenuName = field1;
            item.strItemText = field2;
            m_aMenuItems.Add(item);
        }
    }
    std::fclose(file);
    return true;
}

bool CInternational::ReplaceTitelsInMenu(const char* menuName, const char*)
{
    CWnd* mainWindow = AfxGetMainWnd();
    if (!mainWindow || !mainWindow->GetSafeHwnd()) {
        ShowMessage("ReplaceTitelsInMenu: Main Window is not found.");
        return false;
    }
    if (!menuName || !*menuName)
        return false;
    m_strMenuName = menuName;
    HMENU bar = nullptr;
    try {
        bar = ::GetMenu(mainWindow->GetSafeHwnd());
    } catch (...) {
        ShowMessage("Main Window is not created.");
        return false;
    }
    if (!bar)
        return false;
    // WalkMenu takes the counter by reference, so it runs on across submenus. If the first menu
    // holds Open, a separator and Exit, its bar item gets 0, Open 1, Exit 2 and the next bar item
    // 3.
    int number = 0;
    int count = GetMenuItemCount(bar);
    for (int i = 0; i < count; ++i) {
        ReplaceItem(bar, i, number++);
        if (HMENU sub = GetSubMenu(bar, i))
            WalkMenu(sub, 2, number);
    }
    ::DrawMenuBar(mainWindow->GetSafeHwnd());
    return true;
}

void CInternational::WalkMenu(void* menuHandle, int level, int& number)
{
    HMENU menu = static_cast<HMENU>(menuHandle);
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (level >= 4) {
            ReplaceItem(menu, i, number++);
            continue;
        }
        // GetMenuItemID gives 0 for a separator but -1 for an item that opens a submenu, so
        // submenus are not skipped here.
        if (GetMenuItemID(menu, i) == 0)
            continue;  // a separator
        ReplaceItem(menu, i, number++);
        if (HMENU sub = GetSubMenu(menu, i))
            WalkMenu(sub, level + 1, number);
    }
}

void CInternational::ReplaceItem(void* menuHandle, int position, int number)
{
    HMENU menu = static_cast<HMENU>(menuHandle);
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STATE | MIIM_ID | MIIM_FTYPE | MIIM_DATA;
    if (!GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info))
        return;
    // Starting at the size means that an unknown menu name puts entry past the end and nothing
    // changes. Only the first entry's name is compared, so the entries of one menu must stand
    // together in the file.
    int first = m_aMenuItems.GetSize();
    for (int i = 0; i < m_aMenuItems.GetSize(); ++i) {
        if (m_aMenuItems[i].strMenuName == m_strMenuName) {
            first = i;
            break;
        }
    }
    int entry = first + number;
    if (entry >= m_aMenuItems.GetSize())
        return;
    CString text = m_aMenuItems[entry].strItemText;
    // This looks for a backslash followed by the letter n, not a line feed. In &Open\n&Oeffnen it
    // is found at 5, and the text from 7 on is &Oeffnen.
    int pair = text.Find("\\n");
    if (pair >= 0)
        text = text.Mid(pair + 2);
    // Only the text changes; a separator stays a separator.
    if (info.fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW))
        return;
    // State, id, type and data go back as they were read above; the string is the one new part.
    info.fMask = MIIM_STATE | MIIM_ID | MIIM_FTYPE | MIIM_DATA | MIIM_STRING;
    info.dwTypeData = const_cast<char*>(static_cast<const char*>(text));
    info.cch = static_cast<UINT>(text.GetLength());
    SetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info);
}
