// DiscProjectHost: what the disc projects need of the program around them:
// the options (working folders, volume name, VCD menu switch), the burn
// library's loader and the two editors that open dialogs of their own (the
// track editor and the start menu's preview). The shell installs a host over
// its options; tests install their own. The default host works in the
// user's temporary folder, loads the burn library with LoadBurnEngineDll
// and runs the track editor and the start menu's preview dialog.
//
//   class ShellDiscHost : public DiscProjectHost { ... };
//   SetDiscProjectHost(&host);                  // null: the default again
#pragma once

#include "AfxString.h"
#include "nArray.h"

#include <windows.h>

struct TrackEditOptions;
class CDVDSource;
class kstArchiveMenu;

class DiscProjectHost {
public:
    // "ItemDir" (holds "DVDVolume"), "TempDir" (temporary and start-menu
    // files), "ImageDir" (the default image file's folder).
    virtual CString GetItemDir();
    virtual CString GetTempDir();
    virtual CString GetImageDir();
    // "DiskVolumeID": the volume label of images.
    virtual CString GetDiskVolumeID();
    // "EnableVCDMenu".
    virtual int GetEnableVCDMenu();
    // The burn library (LoadBurnEngineDll by default); null when it is
    // missing. Callers never free it.
    virtual HMODULE LoadBurnEngine();
    // The burn options: "BurnEngine" (0 the burn library, else the burn
    // program), "DeleteTempImages", "Burner" (the burn library's device,
    // written when a burn's scan finds one), "UseInternalASPI" and
    // "NeroBurner" (the burn program's device). The default host keeps
    // them for the process: library, no deleting, internal ASPI.
    virtual int GetBurnEngine();
    virtual bool GetDeleteTempImages();
    virtual CString GetBurner();
    virtual void SetBurner(const char* name);
    virtual int GetUseInternalASPI();
    virtual CString GetNeroBurner();
    // "DeleteTempFiles": whether the DVD road removes the VOBs and the
    // VIDEO_TS folder an image was made of (true by default).
    virtual bool GetDeleteTempFiles();
    // The folder of the application's log file, which receives the burn
    // library's "Burn.log" (the user's temporary folder by default).
    virtual CString GetLogFolder();
    // The track editor on the given values; true when the user confirmed
    // (the values then hold the edits).
    virtual bool EditTrack(TrackEditOptions& options);
    // The start menu's preview dialog with the menu as its command target;
    // true when it ended with OK.
    virtual bool EditMenu(kstArchiveMenu& menu);
    // The multi-select media chooser with the filter of a string id,
    // starting in the folder remembered under the key; true with the chosen
    // paths in the chooser's order. The default host has none (false).
    virtual bool BrowseForMediaFiles(UINT filterId, nArray<CString, const CString&>& paths, const char* folderKey);
    // Whether an existing file may be replaced; the default host asks the
    // user (yes or no), over the active window.
    virtual bool ConfirmOverwrite(const char* path);
    // The DVD source of a conversion track (iArchiveTrack::GetConvertTrack),
    // whose chapters a DVD title takes; null when there is none.
    virtual CDVDSource* GetConvertTrackDvdSource(void* convertTrack);

    virtual ~DiscProjectHost() = default;

private:
    CString m_Burner;
};

DiscProjectHost& GetDiscProjectHost();
void SetDiscProjectHost(DiscProjectHost* host);
