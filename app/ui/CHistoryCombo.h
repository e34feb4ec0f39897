// CHistoryCombo: a combo box that remembers the last entries of a named
// history in the registry, under the application's key in the current
// user's hive: HKCU\Software\<registry key>\<profile name>\<name>, one REG_SZ
// value per entry named <name><index> (index 0 is the first entry).
//
//   m_file1.LoadHistory("MultiplexFilename1");
//   m_file1.AddToHistory(nullptr);   // the edit field's text
//
// While the application has no registry key the history keeps its list and
// touches no registry.
#pragma once

#include "AfxWin.h"

class CHistoryCombo : public CComboBox {
public:
    CHistoryCombo() = default;
    ~CHistoryCombo() override;

    void LoadHistory(const char* name);
    // The new entry's index; CB_ERR when the text (in any letter case) is
    // listed already. A null text takes the edit field's.
    int AddToHistory(const char* text);
    void SaveHistory();
    // Deletes the stored entries up to the first gap and empties the box.
    void ClearHistory();

    bool ReadEntry(int index, CString& text);
    bool WriteEntry(int index, const char* text);
    bool DeleteEntry(int index);

    const CString& GetHistoryName() const { return m_name; }
    int GetMaximum() const { return m_nMaximum; }

private:
    CString ValueName(int index) const;

    CString m_name;
    HKEY m_hKey = nullptr;
    int m_nMaximum = 10;
};
