// iConvertModule: the convert module as the application shell sees it: the
// convert list and its commands, the profile drop-down and the settings
// section "ConvertModule". CreateConvertModule makes the conversion
// engine's module (kstConvertModule).
#pragma once

#include "AfxWin.h"
#include "iArchive.h"
#include "iMapServer.h"
#include "nArray.h"

class iConvertModule : public iArchiveItem {
public:
    // The module as command target (the converter page's commands, the
    // output-format commands and the ids the application forwards).
    virtual CCmdTarget* GetCmdTarget() = 0;
    // The convert list as a list model (the rows are the tracks), for the
    // converter page's list view.
    virtual iMapServer* GetTracks() = 0;
    // One track; a duplicate or unusable file is reported by the module.
    virtual void AddFile(const char* path) = 0;
    // Without a list: the open dialog for one file. With replace the list
    // is emptied first.
    virtual void AddFilesFromDialog(const nArray<CString, const CString&>* paths, bool replace) = 0;
    // Asks the user whether to stop a running conversion; false when the
    // caller must not close.
    virtual bool Cancel() = 0;
    virtual void FillProfileList() = 0;
    virtual void UpdateOutputFormat() = 0;
    // The output profile's encoding options, then a redraw.
    virtual void Refresh() = 0;
    virtual void SetParentWindow(CWnd* window) = 0;
    // Serialize (iArchiveItem): the settings section "ConvertModule".
    // Deletes the module.
    virtual void Release() = 0;

protected:
    ~iConvertModule() = default;
};

typedef iConvertModule* (*ConvertModuleFactory)();
// The convert module by default; a test may install its own factory (null
// brings the module back).
void SetConvertModuleFactory(ConvertModuleFactory factory);
// A new module from the installed factory.
iConvertModule* CreateConvertModule();
