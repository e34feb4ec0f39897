#include "DiscProjectShellHost.h"

#include "Branding.h"
#include "DiscProjectHost.h"
#include "kstOptions.h"

namespace {

class ShellDiscProjectHost : public DiscProjectHost {
public:
    CString GetItemDir() override { return g_Options.m_ItemDir.GetPath(); }
    CString GetTempDir() override { return g_Options.m_TempDir.GetPath(); }
    CString GetImageDir() override { return g_Options.m_ImageDir.GetPath(); }
    CString GetDiskVolumeID() override { return g_Options.m_strDiskVolumeID; }
    int GetEnableVCDMenu() override { return g_Options.m_nEnableVCDMenu; }
    int GetBurnEngine() override { return g_Options.m_nBurnEngine; }
    bool GetDeleteTempImages() override { return g_Options.m_bDeleteTempImages; }
    CString GetBurner() override { return g_Options.m_strBurner; }
    void SetBurner(const char* name) override { g_Options.m_strBurner = name ? name : ""; }
    int GetUseInternalASPI() override { return g_Options.m_nUseInternalASPI; }
    CString GetNeroBurner() override { return g_Options.m_strNeroBurner; }
    CString GetLogFolder() override { return g_szLogFolder[0] ? CString(g_szLogFolder) : DiscProjectHost::GetLogFolder(); }
};

ShellDiscProjectHost g_Host;

}  // namespace

void UseShellDiscProjectHost()
{
    SetDiscProjectHost(&g_Host);
}
