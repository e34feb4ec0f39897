/*
 * Serves the output profile's requests from the program's dialog, globals and main window; the one
 * host object has no data members and is registered by InstallShellProfileHost.
 */
#include "ShellProfileHost.h"

#include "DialogsResource.h"
#include "ShellResource.h"
#include "dlgCaptureFormat.h"
#include "kstApp.h"
#include "kstMainDlg.h"
#include "kstOptions.h"

int ShellProfileHost::RunOptionsEditor(kstCompressProfile& profile)
{
    dlgCaptureFormat editor(nullptr);
    editor.m_Profile = profile;
    const INT_PTR result = editor.DoModal();
    // The dialog edits its own copy, so any result but IDOK leaves the caller's profile as it was.
    if (result == IDOK)
        profile = editor.m_Profile;
    return static_cast<int>(result);
}

int ShellProfileHost::GetUILanguage()
{
    return g_nLanguage;
}

bool ShellProfileHost::GetDeleteTempFiles()
{
    return g_Options.m_bDeleteTempFiles;
}

void ShellProfileHost::SendConvertPanelSlider(UINT message, WPARAM wParam, LPARAM lParam)
{
    kstMainDlg* main = static_cast<kstMainDlg*>(GetMainDlg());
    if (!main || !main->GetSafeHwnd())
        return;
    nCmdDialog& page = main->m_Pages.GetDialog(ID_MODE_CONVERTER);
    // While the page has no window, the message is dropped.
    if (HWND panel = page.GetSafeHwnd() ? ::GetDlgItem(page.GetSafeHwnd(), IDC_CONVERT_PANEL) : nullptr)
        ::SendMessageA(panel, message, wParam, lParam);
}

void InstallShellProfileHost()
{
    // Static, so that the registered address outlives this call.
    static ShellProfileHost host;
    SetProfileHost(&host);
}
