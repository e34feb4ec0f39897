#include "DiscProjectShellHost.h"

#include "DiscProjectHost.h"
#include "kstApp.h"
#include "kstOptions.h"

namespace {

class ShellDiscProjectHost : public DiscProjectHost {
public:
    CString GetItemDir() override { return g_Options.m_ItemDir.GetPath(); }
    CString GetTempDir() override { return g_Options.m_TempDir.GetPath(); }
    CString GetImageDir() override { return g_Options.m_ImageDir.GetPath(); }
    CString GetDiskVolumeID() override { return g_Options.m_strDiskVolumeID; }
    int GetEnableVCDMenu() override { return g_Options.m_nEnableVCDMenu; }
    bool BrowseForMediaFiles(UINT filterId, nArray<CString, const CString&>& paths, const char* folderKey) override
    {
        return ::BrowseForMediaFiles(filterId, paths, folderKey);
    }
};

ShellDiscProjectHost g_Host;

}  // namespace

void UseShellDiscProjectHost()
{
    SetDiscProjectHost(&g_Host);
}
