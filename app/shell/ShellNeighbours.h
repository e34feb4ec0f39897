// The program's later parts as the shell reaches them: the timeline (edit
// module) and the DV capture controller. Until the program installs the
// timeline's factory CreateEditModule answers null and the shell skips what
// it would do (no routing, no settings section). Tests install recording
// doubles.
#pragma once

#include "AfxWin.h"
#include "iArchive.h"
#include "iMapServer.h"
#include "DvCaptureController.h"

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

// The DV capture controller (DvCaptureController.h) and its process-wide
// instance, g_pDvCaptureController.
