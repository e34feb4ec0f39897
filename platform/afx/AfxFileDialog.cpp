/*
 * Runs the Windows open or save dialog on one OPENFILENAMEA and turns its result buffer into a
 * list of full paths. The constructor points the structure at the object's own buffers, DoModal
 * shows the dialog and parses the answer into m_files, and the getters read that list or the
 * buffer. Changes a caller makes to m_ofn between construction and DoModal take effect, because
 * DoModal sets nothing in it but the owner window.
 */
#include "AfxFileDialog.h"

#include <string.h>

#include "AfxWinApp.h"

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags, LPCSTR lpszFilter,
                         CWnd* pParentWnd)
    : m_ofn(), m_bOpenFileDialog(bOpenFileDialog), m_szFileName(), m_szFileTitle()
{
    m_pParentWnd = pParentWnd;
    m_ofn.lStructSize = sizeof m_ofn;
    // The structure keeps raw pointers into this object, so the object must stay in place until
    // the dialog has closed.
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = MAX_PATH;
    m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLESIZING;
    m_ofn.hInstance = AfxGetResourceHandle();
    if (lpszDefExt != NULL) {
        m_strDefExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_strDefExt;
    }
    if (lpszFileName != NULL)
        lstrcpynA(m_szFileName, lpszFileName, MAX_PATH);
    if (lpszFilter != NULL && lpszFilter[0] != '\0') {
        // "|" separates the parts; the dialog wants NULs (and two at the end).
        int nLen = lstrlenA(lpszFilter);
        // The two extra chars end the list even if the caller leaves off the closing "||":
        // "Text|*.txt" has 10 chars and becomes "Text", "*.txt" and an empty string in 12.
        LPSTR buffer = m_strFilter.GetBufferSetLength(nLen + 2);
        memcpy(buffer, lpszFilter, (size_t)nLen);
        buffer[nLen] = buffer[nLen + 1] = '\0';
        for (int i = 0; i < nLen; i++) {
            if (buffer[i] == '|')
                buffer[i] = '\0';
        }
        // The length is given because the text now holds NULs; measuring it would stop after the
        // first description.
        m_strFilter.ReleaseBuffer(nLen + 2);
        m_ofn.lpstrFilter = m_strFilter.GetString();
    }
}

CFileDialog::~CFileDialog() = default;

INT_PTR CFileDialog::DoModal()
{
    // Cleared first, so that a cancelled second run leaves no paths from the run before.
    m_files.clear();
    HWND hWndOwner = m_pParentWnd->GetSafeHwnd();
    if (hWndOwner == NULL)
        hWndOwner = ::GetActiveWindow();
    if (hWndOwner == NULL)
        hWndOwner = AfxGetMainWnd()->GetSafeHwnd();
    m_ofn.hwndOwner = hWndOwner;
    if (m_ofn.lpstrFile == NULL || m_ofn.nMaxFile == 0) {
        DbgLog((LOG_ERROR, 1, "CFileDialog: no file name buffer"));
        return IDCANCEL;
    }
    BOOL bOK = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    if (!bOK) {
        DWORD dwError = ::CommDlgExtendedError();
        if (dwError == FNERR_BUFFERTOOSMALL)
            DbgLog((LOG_ERROR, 1, "CFileDialog: the chosen names do not fit the buffer of %lu chars", m_ofn.nMaxFile));
        else if (dwError != 0)
            DbgLog((LOG_ERROR, 1, "CFileDialog: dialog failed, error 0x%lX", dwError));
        return IDCANCEL;
    }
    m_files = ParseSelection(m_ofn.lpstrFile, m_ofn.nMaxFile, (m_ofn.Flags & OFN_ALLOWMULTISELECT) != 0);
    return IDOK;
}

std::vector<CString> CFileDialog::ParseSelection(LPCSTR lpszBuffer, DWORD nSize, BOOL bMultiSelect)
{
    std::vector<CString> files;
    if (lpszBuffer == NULL || nSize == 0)
        return files;
    // Every string is read within the buffer, terminated or not.
    auto next = [&](DWORD& pos) {
        DWORD start = pos;
        while (pos < nSize && lpszBuffer[pos] != '\0')
            pos++;
        CString part(lpszBuffer + start, (int)(pos - start));
        if (pos < nSize)
            pos++;  // past the NUL
        return part;
    };
    DWORD pos = 0;
    CString first = next(pos);
    if (first.IsEmpty())
        return files;
    if (!bMultiSelect || pos >= nSize || lpszBuffer[pos] == '\0') {
        files.push_back(first);  // one file: its full path
        return files;
    }
    // A folder, then the names in it.
    CString folder = first;
    // A root such as "C:\" already ends in a backslash and must not get a second one.
    if (folder.Right(1) != "\\")
        folder += "\\";
    while (pos < nSize && lpszBuffer[pos] != '\0')
        files.push_back(folder + next(pos));
    return files;
}

CString CFileDialog::GetPathName() const
{
    // With several files the buffer's first string is their folder, so the fallback returns that;
    // before DoModal it returns the initial name.
    if (m_files.size() == 1)
        return m_files[0];
    return CString(m_ofn.lpstrFile != NULL ? m_ofn.lpstrFile : "");
}

CString CFileDialog::GetFileName() const
{
    CString path = GetPathName();
    int nSlash = path.ReverseFind('\\');
    return nSlash >= 0 ? path.Mid(nSlash + 1) : path;
}

CString CFileDialog::GetFileExt() const
{
    CString name = GetFileName();
    int nDot = name.ReverseFind('.');
    return nDot >= 0 ? name.Mid(nDot + 1) : CString();
}

CString CFileDialog::GetFileTitle() const
{
    CString name = GetFileName();
    int nDot = name.ReverseFind('.');
    return nDot >= 0 ? name.Left(nDot) : name;
}

// Reads m_files and not the buffer, so it is empty until DoModal has succeeded. The last backslash
// is dropped: "C:\a\x.txt" gives "C:\a".
CString CFileDialog::GetFolderPath() const
{
    if (m_files.empty())
        return CString();
    CString path = m_files[0];
    int nSlash = path.ReverseFind('\\');
    return nSlash >= 0 ? path.Left(nSlash) : CString();
}

POSITION CFileDialog::GetStartPosition() const
{
    // Positions are index + 1, so that null ends the walk.
    return m_files.empty() ? NULL : (POSITION)(INT_PTR)1;
}

CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    // A null pos wraps to a huge index, which the test below turns away before use. With two files
    // pos runs 1, 2, NULL.
    size_t nIndex = (size_t)(INT_PTR)pos - 1;
    if (pos == NULL || nIndex >= m_files.size()) {
        pos = NULL;
        return CString();
    }
    pos = nIndex + 1 < m_files.size() ? (POSITION)(INT_PTR)(nIndex + 2) : NULL;
    return m_files[nIndex];
}
