// The program's later parts as the shell reaches them: the timeline (edit
// module) and the DV capture controller. Each comes with its own work; until
// then their factories answer null and the shell skips what they would do
// (no routing, no settings section). Tests install recording doubles.
#pragma once

#include "AfxWin.h"
#include "iArchive.h"
#include "iMapServer.h"

class iEditModule : public iArchiveItem {
public:
    virtual CCmdTarget* GetCmdTarget() = 0;
    // The clip list model, refreshed after a project is loaded.
    virtual iMapServer* GetClipList() = 0;
    // Serialize (iArchiveItem): the settings section "EditModule".
    virtual void Destroy() = 0;

protected:
    ~iEditModule() = default;
};

typedef iEditModule* (*EditModuleFactory)();
void SetEditModuleFactory(EditModuleFactory factory);
iEditModule* CreateEditModule();

class DvCaptureController {
public:
    // 3 right after a recording finished; the application resets it to 0.
    enum { StateRecordingFinished = 3 };

    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) = 0;
    virtual int GetState() = 0;
    virtual void SetState(int state) = 0;
    virtual const char* GetRecordedFile() = 0;
    virtual void SetWindows(HWND page, HWND video) = 0;

protected:
    ~DvCaptureController() = default;
};

// The process-wide controller; null while DV capture is not part of the
// program.
extern DvCaptureController* g_pDvCaptureController;
