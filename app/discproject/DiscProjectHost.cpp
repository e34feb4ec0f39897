#include "DiscProjectHost.h"

#include "BurnEngineDll.h"

namespace {

DiscProjectHost g_DefaultHost;
DiscProjectHost* g_pHost = &g_DefaultHost;

CString UserTempFolder()
{
    char buffer[MAX_PATH] = {};
    DWORD length = ::GetTempPathA(sizeof(buffer), buffer);
    if (length == 0 || length >= sizeof(buffer))
        return CString("C:\\");
    return CString(buffer);
}

}  // namespace

CString DiscProjectHost::GetItemDir()
{
    return UserTempFolder();
}

CString DiscProjectHost::GetTempDir()
{
    return UserTempFolder();
}

CString DiscProjectHost::GetImageDir()
{
    return UserTempFolder();
}

CString DiscProjectHost::GetDiskVolumeID()
{
    return CString("MORVANTIX");
}

int DiscProjectHost::GetEnableVCDMenu()
{
    return 1;
}

HMODULE DiscProjectHost::LoadBurnEngine()
{
    return LoadBurnEngineDll();
}

int DiscProjectHost::GetBurnEngine()
{
    return 0;
}

bool DiscProjectHost::GetDeleteTempImages()
{
    return false;
}

CString DiscProjectHost::GetBurner()
{
    return m_Burner;
}

void DiscProjectHost::SetBurner(const char* name)
{
    m_Burner = name ? name : "";
}

int DiscProjectHost::GetUseInternalASPI()
{
    return 1;
}

CString DiscProjectHost::GetNeroBurner()
{
    return CString();
}

CString DiscProjectHost::GetLogFolder()
{
    return UserTempFolder();
}

bool DiscProjectHost::EditTrack(TrackEditOptions&)
{
    return false;
}

bool DiscProjectHost::EditMenu(kstArchiveMenu&)
{
    return false;
}

CDVDSource* DiscProjectHost::GetConvertTrackDvdSource(void*)
{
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
