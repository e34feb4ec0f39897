/*
 * Keeps a combo box's list and a numbered run of registry values in step. LoadHistory opens the
 * key and fills the box, and must come before anything can be stored; adding an entry rewrites the
 * stored values from the box. Without an open key the entry methods return false and only the box
 * changes.
 */
#include "CHistoryCombo.h"

#include <cstdio>

CHistoryCombo::~CHistoryCombo()
{
    if (m_hKey)
        ::RegCloseKey(m_hKey);
}

CString CHistoryCombo::ValueName(int index) const
{
    CString name;
    name.Format("%s%d", static_cast<const char*>(m_name), index);
    return name;
}

void CHistoryCombo::LoadHistory(const char* name)
{
    if (!name)
        return;
    // Without the application's key the path would name some other key.
    CWinApp* app = AfxGetApp();
    if (!app || !app->m_pszRegistryKey || !*app->m_pszRegistryKey)
        return;
    char path[1024];
    std::snprintf(path, sizeof path, "Software\\%s\\%s\\%s", app->m_pszRegistryKey,
                  app->m_pszProfileName ? app->m_pszProfileName : "", name);
    // The new key is opened before the old one is closed, so a failure here leaves the previous
    // key and name in use.
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    if (m_hKey && ::RegCloseKey(m_hKey) != ERROR_SUCCESS) {
        ::RegCloseKey(key);
        return;
    }
    m_hKey = key;
    m_name = name;
    CString text;
    // Stops at the first index that is missing, empty or not a REG_SZ, so values after a gap are
    // not loaded.
    for (int index = 0; ReadEntry(index, text); ++index)
        AddString(text);
    SetWindowText("");
}

int CHistoryCombo::AddToHistory(const char* text)
{
    CString entry;
    if (text)
        entry = text;
    else
        GetWindowText(entry);
    if (FindStringExact(-1, entry) != CB_ERR)
        return CB_ERR;
    // At the limit of 10 the item at index 0 makes room, so the count stays at 10.
    if (GetCount() >= m_nMaximum)
        DeleteString(0);
    int index = AddString(entry);
    // Removing or inserting an item can shift the others' indexes, so the whole list is written
    // again, not just the new entry.
    SaveHistory();
    return index;
}

void CHistoryCombo::SaveHistory()
{
    for (int i = 0, n = GetCount(); i < n; ++i) {
        CString text;
        GetLBText(i, text);
        WriteEntry(i, text);
    }
}

void CHistoryCombo::ClearHistory()
{
    // The first failed delete ends the loop; without a key that is index 0, and the box is still
    // emptied.
    for (int index = 0; DeleteEntry(index); ++index) {
    }
    CComboBox::ResetContent();
    SetWindowText("");
}

bool CHistoryCombo::ReadEntry(int index, CString& text)
{
    if (!m_hKey)
        return false;
    char buffer[260] = {};
    DWORD size = sizeof buffer, type = 0;
    if (::RegQueryValueExA(m_hKey, ValueName(index), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    // Registry strings may be stored without a terminator, so the buffer is zeroed beforehand and
    // its last byte forced to zero.
    buffer[sizeof buffer - 1] = 0;
    text = buffer;
    return !text.IsEmpty();
}

bool CHistoryCombo::WriteEntry(int index, const char* text)
{
    if (!m_hKey || !text)
        return false;
    // The size counts the terminating zero: "abc" is stored as 4 bytes.
    return ::RegSetValueExA(m_hKey, ValueName(index), 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                            static_cast<DWORD>(lstrlenA(text) + 1)) == ERROR_SUCCESS;
}

bool CHistoryCombo::DeleteEntry(int index)
{
    if (!m_hKey)
        return false;
    return ::RegDeleteValueA(m_hKey, ValueName(index)) == ERROR_SUCCESS;
}
