// kstConvertHost: what the convert module needs of the program around it:
// the options it reads (working folders, the post-run switches), the
// message boxes, the disc projects (their requests, the start menu, the
// DVD title selection, the track editor), the main window's pieces (tray
// tooltip, profile drop-down, commands) and the few system calls a test
// must be able to script (drive kind, volume, free space, shutdown, the
// DVD-readiness check, the clock of the image names). The shell installs a
// host over its objects; the default host works with plain Win32 and says
// "not available" for what lies above this library.
//
//   class ShellConvertHost : public kstConvertHost { ... };
//   static ShellConvertHost host;
//   SetConvertHost(&host);             // null goes back to the default
#pragma once

#include <windows.h>

#include <cstdint>

#include "AfxString.h"
#include "nArray.h"

class CCmdTarget;
class CDVDSource;
class CTXConvertProfileList;
class iArchiveMenu;
class iDib;
class kstCompressProfile;
class kstConvertTrack;
class nArchiveTrackArray;
struct AFX_CMDHANDLERINFO;
struct TrackEditOptions;

class kstConvertHost {
public:
    // ---- options -----------------------------------------------------------------
    virtual CString GetMovieDir();    // "MovieDir"
    virtual CString GetImageDir();    // "ImageDir"
    virtual CString GetTempDir();     // "TempDir"
    virtual CString GetCaptureDir();  // the DV capture folder
    virtual bool GetDeleteTempFiles();
    virtual bool GetOverwriteFiles();
    virtual int GetMPEGSplitter();
    virtual bool GetShutDown();

    // ---- the user --------------------------------------------------------------------
    // A message box with this text; the pressed button.
    virtual int MessageBox(const char* text, UINT type);
    // A tip the user may switch off; shown unless switched off.
    virtual void ShowTip(UINT stringId, const char* text);
    virtual void SetTrayTooltip(const char* text);  // null: the product title
    // The multi-select open dialog; false when cancelled.
    virtual bool BrowseMediaFiles(const CString& filter, nArray<CString>& paths);
    virtual bool BrowseFolder(CString& folder);
    // The convert project's open (load) or save dialog; false when cancelled.
    virtual bool BrowseProjectFile(bool load, CString& path);
    // Opens an existing folder in the shell's explorer.
    virtual void ExploreFolder(const char* folder);
    virtual void ShowOptionsDialog();
    // A command to the main window (player 32801, cutter 32802, 2304).
    virtual void SendMainWindowCommand(UINT id);
    // The skin engine's hook on every routed message.
    virtual void SkinCommandHook(CCmdTarget* source, UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info);
    // The main window's profile drop-down; null while there is none.
    virtual CTXConvertProfileList* GetProfileList();

    // ---- disc projects ---------------------------------------------------------------
    // One medium's request; false when its image or burn failed.
    virtual bool DoArchive(nArchiveTrackArray* request);
    virtual void CloseProgressDialog();
    // The start menu of the convert list; null without the disc projects.
    virtual iArchiveMenu* CreateMenu();
    // The DVD title selection for the format: 0 with the chosen path and
    // the description filled, non-zero when cancelled.
    virtual int SelectDvdTitle(int formatCode, CDVDSource& source, CString& path);
    // The track editor; true when the user confirmed a change.
    virtual bool EditTrack(TrackEditOptions& options);

    // ---- the shell's dialogs --------------------------------------------------------
    // Switches the program to a user-interface mode (0 converter, 4 DV
    // capture) and shows that mode's page.
    virtual void SetUIMode(int mode);
    // Starts the DV capture controller's camcorder preview; 0 when it runs.
    virtual int StartDvPreview();
    // The file the DV capture controller records into.
    virtual void SetDvCaptureFile(const char* path);
    // The crop editor on a picture of width x height: true on OK with the
    // two amounts (pixels from each side) changed, false leaves them.
    virtual bool EditCrop(int width, int height, const CDVDSource& dvdSource, iDib* picture, int& cropLeftRight,
                          int& cropTopBottom);
    // The preview dialog on a track, with its own copy of the profile.
    virtual void ShowPreview(kstConvertTrack& track, const kstCompressProfile& profile, int frameRate);

    // ---- system ------------------------------------------------------------------------
    virtual UINT GetDriveType(const char* root);
    // False when the volume cannot be read.
    virtual bool GetVolume(const char* root, CString& label, DWORD& serial, CString& fileSystem);
    // Bytes free for the caller on the root's drive; below 0 when unknown.
    virtual int64_t GetFreeDiskSpace(const char* root);
    // Whether a file can go onto a DVD as it is (mode 0) and its header
    // patch (mode 3); below 0 without the DVD-readiness library.
    virtual int CheckDvdFile(const char* path, int mode);
    virtual void ShutdownSystem(int seconds);
    // "_%Y%m%d_%H%M%S" of now.
    virtual CString GetTimestampSuffix();

    virtual ~kstConvertHost() = default;
};

kstConvertHost& GetConvertHost();
void SetConvertHost(kstConvertHost* host);

// The DVD-readiness check of dvbtodvd.dll, installed by the program that
// links it (the program does not start without it); the default host
// calls it when set.
typedef int(__cdecl* DvbToDvdFunction)(const char* path, int mode);
void SetDvbToDvdFunction(DvbToDvdFunction function);
