/*
 * Gives the conversion run its progress window, main-window commands and log folder through one
 * static host object. The methods share no state but the global g_pArchiveProgress, read afresh on
 * each call, so a run without that window carries on with the progress calls doing nothing.
 * Showing and hiding both go through ShowProgress, which picks the call that suits the calling
 * thread.
 */
#include "ShellRunHost.h"

#include "Branding.h"
#include "dlgArchiveProgress.h"
#include "kstCompressProfileRun.h"
#include "kstMainDlg.h"

namespace {

HWND ProgressWindow()
{
    dlgArchiveProgress* progress = g_pArchiveProgress;
    return progress ? progress->GetSafeHwnd() : nullptr;
}

// The window belongs to the user-interface thread: a worker must not wait
// for that thread, which may be waiting for the worker.
void ShowProgress(int command)
{
    HWND window = ProgressWindow();
    if (!window)
        return;
    if (::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId())
        ::ShowWindow(window, command);
    else
        ::ShowWindowAsync(window, command);
}

class ShellRunHost : public iConvertRunHost {
public:
    bool ProgressDialogOpen() override
    {
        HWND window = ProgressWindow();
        return window && ::IsWindowVisible(window);
    }
    bool ProgressDialogCancelled() override
    {
        dlgArchiveProgress* progress = g_pArchiveProgress;
        return progress && progress->IsCancelled();
    }
    void ShowProgressDialog(int range, int position, const char* status) override
    {
        dlgArchiveProgress* progress = g_pArchiveProgress;
        if (!progress)
            return;
        ShowProgress(SW_SHOW);
        progress->SetRange(range);
        progress->SetProgress(position);
        progress->SetStatusText(status);
    }
    void SetProgressDialogPos(int position) override
    {
        if (dlgArchiveProgress* progress = g_pArchiveProgress)
            progress->SetProgress(position);
    }
    void HideProgressDialog() override { HideArchiveProgress(); }
    // The leading :: selects the global function; without it the method would call itself.
    void SendMainWindowCommand(UINT id) override { ::SendMainWindowCommand(id); }
    CString GetLogFolder() override
    {
        CString folder = g_szLogFolder;
        // Trailing separators go one at a time, so "C:\Logs\/" becomes "C:\Logs"; the length test
        // ends the loop for a folder made only of separators.
        while (!folder.IsEmpty() && (folder[folder.GetLength() - 1] == '\\' || folder[folder.GetLength() - 1] == '/'))
            folder = folder.Left(folder.GetLength() - 1);
        return folder;
    }
};

}  // namespace

void HideArchiveProgress()
{
    ShowProgress(SW_HIDE);
}

void InstallShellRunHost()
{
    static ShellRunHost host;
    SetConvertRunHost(&host);
}
