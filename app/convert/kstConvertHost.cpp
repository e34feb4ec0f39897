/*
 * Answers what the convert module asks of the program around it when no other host is installed.
 * Callers go through GetConvertHost, which hands out the installed host or the static default, and
 * the virtual methods then either do the work through Win32 and shared helpers or log their name
 * and give a neutral answer such as a folder, a refusal or null. The file-level pointers to the
 * host and to the DVD check function start out null and change only through their setters.
 */
#include "kstConvertHost.h"

#include <shellapi.h>

#include "ConvertMessages.h"
#include "ConvertOptions.h"
#include "DefaultHost.h"
#include "ProcessUtilities.h"
#include "UiHelpers.h"
#include "nFilePath.h"

namespace {

kstConvertHost g_defaultHost;
// Borrowed: nothing here deletes the host, so it has to outlive its use or be taken out with null
// first.
kstConvertHost* g_pHost = nullptr;
DvbToDvdFunction g_dvbToDvd = nullptr;

CString TempFolder()
{
    // Zeroed so that the result is an empty string if GetTempPathA writes nothing. A path it does
    // write ends in a backslash.
    char folder[MAX_PATH] = {};
    ::GetTempPathA(sizeof(folder), folder);
    return folder;
}

}  // namespace

// The choice is made anew on each call. A reference kept across SetConvertHost still names the
// earlier host.
kstConvertHost& GetConvertHost()
{
    return g_pHost ? *g_pHost : g_defaultHost;
}

void SetConvertHost(kstConvertHost* host)
{
    g_pHost = host;
}

void SetDvbToDvdFunction(DvbToDvdFunction function)
{
    g_dvbToDvd = function;
}

CString kstConvertHost::GetMovieDir()
{
    LogDefaultHost("kstConvertHost::GetMovieDir");
    return TempFolder();
}

CString kstConvertHost::GetImageDir()
{
    LogDefaultHost("kstConvertHost::GetImageDir");
    return TempFolder();
}

CString kstConvertHost::GetTempDir()
{
    LogDefaultHost("kstConvertHost::GetTempDir");
    // The only folder here with an option behind it; the system's temporary folder steps in while
    // that option is empty.
    return g_ConvertOptions.TempDir.IsEmpty() ? TempFolder() : g_ConvertOptions.TempDir;
}

CString kstConvertHost::GetCaptureDir()
{
    LogDefaultHost("kstConvertHost::GetCaptureDir");
    return TempFolder();
}

bool kstConvertHost::GetDeleteTempFiles()
{
    LogDefaultHost("kstConvertHost::GetDeleteTempFiles");
    return true;
}

bool kstConvertHost::GetOverwriteFiles()
{
    LogDefaultHost("kstConvertHost::GetOverwriteFiles");
    return false;
}

int kstConvertHost::GetMPEGSplitter()
{
    LogDefaultHost("kstConvertHost::GetMPEGSplitter");
    return 2;
}

bool kstConvertHost::GetShutDown()
{
    LogDefaultHost("kstConvertHost::GetShutDown");
    return false;
}

// The active window of the calling thread owns the box; if the thread has none, the box opens
// without an owner.
int kstConvertHost::MessageBox(const char* text, UINT type)
{
    return ::MessageBoxA(::GetActiveWindow(), text, "Morvantix", type);
}

void kstConvertHost::ShowTip(UINT, const char* text)
{
    LogDefaultHost("kstConvertHost::ShowTip");
    // Passing the text as an argument keeps a percent sign in a tip from being read as a format.
    ConvertLog("%s", text);
}

void kstConvertHost::SetTrayTooltip(const char*)
{
    LogDefaultHost("kstConvertHost::SetTrayTooltip");
}

bool kstConvertHost::BrowseMediaFiles(const CString&, nArray<CString>&)
{
    LogDefaultHost("kstConvertHost::BrowseMediaFiles");
    return false;
}

bool kstConvertHost::BrowseFolder(CString& folder)
{
    return BrowseForFolder(folder, "", false);
}

void kstConvertHost::ExploreFolder(const char* folder)
{
    ::ShellExecuteA(nullptr, "explore", folder, nullptr, nullptr, SW_SHOWNORMAL);
}

void kstConvertHost::ShowOptionsDialog()
{
    LogDefaultHost("kstConvertHost::ShowOptionsDialog");
}

void kstConvertHost::SendMainWindowCommand(UINT)
{
    LogDefaultHost("kstConvertHost::SendMainWindowCommand");
}

void kstConvertHost::SkinCommandHook(CCmdTarget*, UINT, int, void*, AFX_CMDHANDLERINFO*)
{
    LogDefaultHost("kstConvertHost::SkinCommandHook");
}

CTXConvertProfileList* kstConvertHost::GetProfileList()
{
    LogDefaultHost("kstConvertHost::GetProfileList");
    // Callers have to expect null: kstConvertModule::UpdateOutputFormat returns before it touches
    // the profile.
    return nullptr;
}

bool kstConvertHost::DoArchive(nArchiveTrackArray*)
{
    LogDefaultHost("kstConvertHost::DoArchive");
    ConvertWarning("No disc projects to hand the results to");
    return false;
}

void kstConvertHost::CloseProgressDialog()
{
    LogDefaultHost("kstConvertHost::CloseProgressDialog");
}

iArchiveMenu* kstConvertHost::CreateMenu()
{
    LogDefaultHost("kstConvertHost::CreateMenu");
    // The module then leaves the "menu" item out of its project files and has nothing to destroy
    // at its end.
    return nullptr;
}

int kstConvertHost::SelectDvdTitle(int, CDVDSource&, CString&)
{
    LogDefaultHost("kstConvertHost::SelectDvdTitle");
    // Non-zero reads as cancelled, so the caller's path stays as it was.
    return 1;
}

bool kstConvertHost::EditTrack(TrackEditOptions&)
{
    LogDefaultHost("kstConvertHost::EditTrack");
    return false;
}

void kstConvertHost::SetUIMode(int)
{
    LogDefaultHost("kstConvertHost::SetUIMode");
}

int kstConvertHost::StartDvPreview()
{
    LogDefaultHost("kstConvertHost::StartDvPreview");
    ConvertWarning("No DV capture in this program");
    return -1;
}

void kstConvertHost::SetDvCaptureFile(const char*)
{
    LogDefaultHost("kstConvertHost::SetDvCaptureFile");
}

bool kstConvertHost::EditCrop(int, int, const CDVDSource&, iDib*, int&, int&)
{
    LogDefaultHost("kstConvertHost::EditCrop");
    // Neither crop amount is written, as false promises.
    return false;
}

void kstConvertHost::ShowPreview(kstConvertTrack&, const kstCompressProfile&, int)
{
    LogDefaultHost("kstConvertHost::ShowPreview");
    ConvertWarning("No preview in this program");
}

UINT kstConvertHost::GetDriveType(const char* root)
{
    return ::GetDriveTypeA(root);
}

bool kstConvertHost::GetVolume(const char* root, CString& label, DWORD& serial, CString& fileSystem)
{
    char name[256] = {}, system[256] = {};
    DWORD maxLength = 0, flags = 0;
    // Serial is cleared up front, while label and fileSystem are assigned only after success, so a
    // failure leaves those two as the caller passed them.
    serial = 0;
    if (!::GetVolumeInformationA(root, name, sizeof(name) - 1, &serial, &maxLength, &flags, system,
                                 sizeof(system) - 1))
        return false;
    label = name;
    fileSystem = system;
    return true;
}

int64_t kstConvertHost::GetFreeDiskSpace(const char* root)
{
    return nFilePath(root).GetFreeDiskSpace();
}

int kstConvertHost::CheckDvdFile(const char* path, int mode)
{
    // Without an installed function the answer is below 0, which is distinct from a verdict on the
    // file.
    return g_dvbToDvd ? g_dvbToDvd(path, mode) : -1;
}

// The leading :: in the call picks the global helper; without it the method would call itself.
// Seconds must not be negative, since the cast turns -1 into 4294967295.
void kstConvertHost::ShutdownSystem(int seconds)
{
    ::ShutdownSystem(static_cast<DWORD>(seconds));
}

CString kstConvertHost::GetTimestampSuffix()
{
    // Here too the :: reaches the global function instead of recursing.
    return ::GetTimestampSuffix();
}
