// CFileDialog: the common open and save dialogs.
//
//   CFileDialog dlg(TRUE, "txt", NULL, OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT,
//                   "Text files|*.txt|All files|*||", pParent);
//   if (dlg.DoModal() == IDOK) for (POSITION pos = dlg.GetStartPosition(); pos;)
//     use(dlg.GetNextPathName(pos));
//
// The filter is pairs of description and patterns separated by "|" (ended by
// "||"); the dialog always has the explorer style.  m_ofn is the
// OPENFILENAME the dialog runs with: callers may point lpstrFile and
// nMaxFile at a larger buffer of their own for multiple selections.
// DoModal returns IDOK, or IDCANCEL when the user cancels or the dialog
// fails (CommDlgExtendedError tells which; a name too long for the buffer is
// traced).  The owner is pParentWnd, else the active window, else the main
// window.
//
// Results: GetPathName (the full path; with several files chosen, their
// folder), GetFileName, GetFileExt, GetFileTitle, GetFolderPath, and the
// walk GetStartPosition / GetNextPathName over every chosen file.
// ParseSelection (static) is the walk's rule for a given buffer: a single
// path, or a folder followed by file names, each NUL-terminated, the list
// ended by an empty name.
#pragma once

#include "AfxDialog.h"

#include <commdlg.h>

#include <vector>

class CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)

public:
    explicit CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = NULL, LPCSTR lpszFileName = NULL,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = NULL,
                         CWnd* pParentWnd = NULL);
    ~CFileDialog() override;

    OPENFILENAMEA m_ofn;

    INT_PTR DoModal() override;

    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;

    // The files of a result buffer of nSize chars (see above).
    static std::vector<CString> ParseSelection(LPCSTR lpszBuffer, DWORD nSize, BOOL bMultiSelect);

protected:
    BOOL m_bOpenFileDialog;
    CString m_strFilter;  // the filter with NULs in place of "|"
    CString m_strDefExt;
    char m_szFileName[MAX_PATH];
    char m_szFileTitle[MAX_PATH];

private:
    // The chosen files, filled after DoModal for the position walk.
    std::vector<CString> m_files;
};
