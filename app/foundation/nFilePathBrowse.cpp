// The open, save and folder dialogs of nFilePath, and the program-wide file
// dialog helpers.
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include "AfxFileDialog.h"
#include "AfxWinApp.h"
#include "TranslateText.h"
#include "UiHelpers.h"
#include "nFilePath.h"

namespace {

static_assert(sizeof(OPENFILENAMEA) == 88, "the Windows 2000 layout of the open-file record");

// A dialog filter "desc|patterns|...||" with every bar made a NUL; empty
// when there is no filter.
std::vector<char> DialogFilter(const char* filter)
{
    std::vector<char> result;
    if (!filter || !*filter)
        return result;
    size_t length = std::strlen(filter);
    result.assign(filter, filter + length);
    for (char& c : result)
        if (c == '|')
            c = 0;
    // Two NULs end the list even when the text lacks its closing bars.
    result.push_back(0);
    result.push_back(0);
    return result;
}

// The open-file record of one dialog run.
OPENFILENAMEA FileRecord(HWND owner, std::vector<char>& filter, char* file, DWORD fileSize, DWORD flags)
{
    OPENFILENAMEA record = {};
    record.lStructSize = sizeof(record);
    record.hwndOwner = owner;
    record.lpstrFilter = filter.empty() ? nullptr : filter.data();
    record.lpstrFile = file;
    record.nMaxFile = fileSize;
    record.Flags = flags;
    return record;
}

// The folder the folder browser opens at (read by its callback).
char g_BrowseStartFolder[MAX_PATH];

// The result of RunFileDialog, valid until the next call.
char g_FileDialogResult[MAX_PATH];

// The window that owns the open and save dialogs: the foreground window
// when it is one of this program's; another program's window would be
// disabled by the dialog and tie its input to ours, so then this thread's
// active window (none without one).
HWND FileDialogOwner()
{
    HWND foreground = ::GetForegroundWindow();
    DWORD process = 0;
    if (foreground && ::GetWindowThreadProcessId(foreground, &process) && process == ::GetCurrentProcessId())
        return foreground;
    return ::GetActiveWindow();
}

// The window that owns the folder browser: the application's main window
// (none without one).
HWND MainWindow()
{
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
}

}  // namespace

bool nFilePath::BrowseOpen(const CString& filter)
{
    std::vector<char> filterText = DialogFilter(filter);
    char file[BufferSize];
    std::memcpy(file, m_szPath, sizeof(file));
    OPENFILENAMEA record =
        FileRecord(FileDialogOwner(), filterText, file, BufferSize, OFN_ENABLESIZING | OFN_FILEMUSTEXIST);
    bool chosen = GetOpenFileNameA(&record) != FALSE;
    if (chosen)
        SetPath(file);
    else
        Recompute();
    return chosen;
}

bool nFilePath::BrowseSave(const CString& filter, const char* defaultExtension)
{
    std::vector<char> filterText = DialogFilter(filter);
    char file[BufferSize];
    std::memcpy(file, m_szPath, sizeof(file));
    OPENFILENAMEA record = FileRecord(FileDialogOwner(), filterText, file, BufferSize, OFN_ENABLESIZING);
    if (!GetSaveFileNameA(&record)) {
        CommDlgExtendedError();  // cancelled or failed: nothing to report
        return false;
    }
    nFilePath chosen(file);
    if (chosen.IsEmpty() || !chosen.AddDefaultExtension(defaultExtension))
        return false;
    SetPath(chosen);
    return true;
}

int CALLBACK BrowseForFolderCallback(HWND window, UINT message, LPARAM lParam, LPARAM)
{
    if (message == BFFM_INITIALIZED) {
        SendMessageA(window, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(g_BrowseStartFolder));
    } else if (message == BFFM_SELCHANGED) {
        char folder[MAX_PATH] = {};
        if (SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lParam), folder))
            SendMessageA(window, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(folder));
    }
    return 0;
}

bool BrowseForFolder(CString& folder, const CString& title, bool noNewFolder)
{
    lstrcpynA(g_BrowseStartFolder, folder, sizeof(g_BrowseStartFolder));
    char display[MAX_PATH] = {};
    BROWSEINFOA info = {};
    info.hwndOwner = MainWindow();
    info.pszDisplayName = display;
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS | BIF_NEWDIALOGSTYLE;
    if (noNewFolder)
        info.ulFlags |= BIF_NONEWFOLDERBUTTON;
    info.lpfn = &BrowseForFolderCallback;
    LPITEMIDLIST items = SHBrowseForFolderA(&info);
    if (!items)
        return false;
    std::vector<char> chosen(8192, 0);
    bool ok = SHGetPathFromIDListA(items, chosen.data()) != FALSE;
    CoTaskMemFree(items);
    if (!ok)
        return false;
    folder = chosen.data();
    return true;
}

bool nFilePath::BrowseFolder(const CString& title, bool noNewFolder)
{
    CString folder = m_szPath;
    if (!BrowseForFolder(folder, title, noNewFolder) || folder.GetLength() > MaxLength)
        return false;
    SetPath(folder);
    return true;
}

const char* RunFileDialog(const char* filter, bool open, const char* defaultExtension)
{
    CFileDialog dialog(open, defaultExtension, nullptr,
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_FILEMUSTEXIST | OFN_EXPLORER, filter);
    if (dialog.DoModal() != IDOK)
        return nullptr;
    CString path = dialog.GetPathName();
    if (path.GetLength() >= static_cast<int>(sizeof(g_FileDialogResult)))
        return nullptr;
    std::memcpy(g_FileDialogResult, static_cast<const char*>(path), static_cast<size_t>(path.GetLength()) + 1);
    return g_FileDialogResult;
}

const char* FileDialog(UINT filterId, bool open, const char* defaultExtension)
{
    return RunFileDialog(TranslateText(filterId), open, defaultExtension);
}
