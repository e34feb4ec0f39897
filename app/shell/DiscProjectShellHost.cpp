/*
 * Answers the disc projects' questions about folders, burner and other settings from the program's
 * global options. Values are read from g_Options at each call, so a changed option shows at the
 * next question. UseShellDiscProjectHost registers the one host object, through which later calls
 * arrive.
 */
#include "DiscProjectShellHost.h"

#include "Branding.h"
#include "CDVDSource.h"
#include "DiscProjectHost.h"
#include "kstApp.h"
#include "kstConvertTrack.h"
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
    bool GetDeleteTempFiles() override { return g_Options.m_bDeleteTempFiles; }
    CString GetBurner() override { return g_Options.m_strBurner; }
    void SetBurner(const char* name) override { g_Options.m_strBurner = name ? name : ""; }
    int GetUseInternalASPI() override { return g_Options.m_nUseInternalASPI; }
    CString GetNeroBurner() override { return g_Options.m_strNeroBurner; }
    CString GetLogFolder() override
    {
        // Without a log folder the system's temporary folder serves instead.
        if (g_szLogFolder[0])
            return CString(g_szLogFolder);
        char folder[MAX_PATH] = {};
        ::GetTempPathA(sizeof(folder), folder);
        return CString(folder);
    }
    bool BrowseForMediaFiles(UINT filterId, nArray<CString, const CString&>& paths, const char* folderKey) override
    {
        // The leading :: picks the program's global function; without it the name would mean this
        // method.
        return ::BrowseForMediaFiles(filterId, paths, folderKey);
    }
    // The results of a conversion name the convert list's track they came
    // from: its DVD source holds the chapters set in the track editor.
    CDVDSource* GetConvertTrackDvdSource(void* convertTrack) override
    {
        // The pointer must really be a kstConvertTrack, since the cast is unchecked. The source
        // belongs to the track, so the result is valid no longer than the track.
        return convertTrack ? &static_cast<kstConvertTrack*>(convertTrack)->m_DVDSource : nullptr;
    }
};

// Lives until the program ends, because its address is handed over and not a copy.
ShellDiscProjectHost g_Host;

}  // namespace

void UseShellDiscProjectHost()
{
    SetDiscProjectHost(&g_Host);
}
