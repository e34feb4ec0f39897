#include "ShellProfileHost.h"

#include "dlgCaptureFormat.h"

int ShellProfileHost::RunOptionsEditor(kstCompressProfile& profile)
{
    dlgCaptureFormat editor(nullptr);
    editor.m_Profile = profile;
    const INT_PTR result = editor.DoModal();
    if (result == IDOK)
        profile = editor.m_Profile;
    return static_cast<int>(result);
}

void InstallShellProfileHost()
{
    static ShellProfileHost host;
    SetProfileHost(&host);
}
