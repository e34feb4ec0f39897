/*
 * Supplies the fallback behaviour of the host interface and the process-wide pointer through which
 * callers reach the current host. GetDiscProjectHost hands out what SetDiscProjectHost installed
 * last, or the static default object after null or no call at all. The option getters pass their
 * own name to LogDefaultHost and then answer with a fixed value, the temporary folder or the
 * remembered burner. The two editors run modal dialogs and report whether the user confirmed.
 */
#include "DiscProjectHost.h"

#include "BurnEngineDll.h"
#include "DefaultHost.h"
#include "dlgArchiveStartMenu.h"
#include "dlgArchiveTrackEdit.h"
#include "kstArchiveMenu.h"

namespace {

DiscProjectHost g_DefaultHost;
// Not owned: an installed host must stay alive until another one, or null, is set.
DiscProjectHost* g_pHost = &g_DefaultHost;

CString UserTempFolder()
{
    char buffer[MAX_PATH] = {};
    DWORD length = ::GetTempPathA(sizeof(buffer), buffer);
    // GetTempPathA returns 0 on failure and the needed size when the buffer is too small. Both
    // cases fall back to the root of C:, which ends in a backslash like the normal result.
    if (length == 0 || length >= sizeof(buffer))
        return CString("C:\\");
    return CString(buffer);
}

}  // namespace

CString DiscProjectHost::GetItemDir()
{
    LogDefaultHost("DiscProjectHost::GetItemDir");
    return UserTempFolder();
}

CString DiscProjectHost::GetTempDir()
{
    LogDefaultHost("DiscProjectHost::GetTempDir");
    return UserTempFolder();
}

CString DiscProjectHost::GetImageDir()
{
    LogDefaultHost("DiscProjectHost::GetImageDir");
    return UserTempFolder();
}

CString DiscProjectHost::GetDiskVolumeID()
{
    LogDefaultHost("DiscProjectHost::GetDiskVolumeID");
    return CString("MORVANTIX");
}

int DiscProjectHost::GetEnableVCDMenu()
{
    LogDefaultHost("DiscProjectHost::GetEnableVCDMenu");
    return 1;
}

HMODULE DiscProjectHost::LoadBurnEngine()
{
    return LoadBurnEngineDll();
}

int DiscProjectHost::GetBurnEngine()
{
    LogDefaultHost("DiscProjectHost::GetBurnEngine");
    return 0;
}

bool DiscProjectHost::GetDeleteTempImages()
{
    LogDefaultHost("DiscProjectHost::GetDeleteTempImages");
    return false;
}

CString DiscProjectHost::GetBurner()
{
    LogDefaultHost("DiscProjectHost::GetBurner");
    return m_Burner;
}

void DiscProjectHost::SetBurner(const char* name)
{
    LogDefaultHost("DiscProjectHost::SetBurner");
    m_Burner = name ? name : "";
}

int DiscProjectHost::GetUseInternalASPI()
{
    LogDefaultHost("DiscProjectHost::GetUseInternalASPI");
    return 1;
}

CString DiscProjectHost::GetNeroBurner()
{
    LogDefaultHost("DiscProjectHost::GetNeroBurner");
    return CString();
}

CString DiscProjectHost::GetLogFolder()
{
    LogDefaultHost("DiscProjectHost::GetLogFolder");
    return UserTempFolder();
}

bool DiscProjectHost::EditTrack(TrackEditOptions& options)
{
    dlgArchiveTrackEdit editor;
    editor.Options().file = options.file;
    editor.Options().title = options.title;
    editor.Options().thumbTime = options.thumbTime;
    // A cancelled dialog leaves the caller's options untouched; after OK only title and thumbTime
    // go back, as file is input alone.
    if (editor.DoModal() != IDOK)
        return false;
    options.title = editor.Options().title;
    options.thumbTime = editor.Options().thumbTime;
    return true;
}

bool DiscProjectHost::EditMenu(kstArchiveMenu& menu)
{
    dlgArchiveStartMenu dialog(nullptr);
    dialog.m_pMenu = &menu;
    bool confirmed = dialog.DoModal() == IDOK;
    // Done after OK and cancel alike: the dialog is a local, so the menu must not keep a preview
    // window that ends with it.
    menu.SetPreviewWindow(nullptr);
    return confirmed;
}

bool DiscProjectHost::BrowseForMediaFiles(UINT, nArray<CString, const CString&>&, const char*)
{
    LogDefaultHost("DiscProjectHost::BrowseForMediaFiles");
    return false;
}

CDVDSource* DiscProjectHost::GetConvertTrackDvdSource(void*)
{
    LogDefaultHost("DiscProjectHost::GetConvertTrackDvdSource");
    return nullptr;
}

DiscProjectHost& GetDiscProjectHost()
{
    return *g_pHost;
}

void SetDiscProjectHost(DiscProjectHost* host)
{
    g_pHost = host ? host : &g_DefaultHost;
}
