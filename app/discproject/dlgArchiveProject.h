// dlgArchiveProject: the first page of a new disc project (media type and
// media size). Every control is a command of the disc-project module; "Next"
// ends the page like OK.
#pragma once

#include "nCmdDialog.h"

class dlgArchiveProject : public nCmdDialog {
public:
    // The media-size entries: 2330 "Unlimited", then 2331..2354.
    enum { FirstSizeCommand = 2330, LastSizeCommand = 2354 };

protected:
    BOOL OnInitDialog() override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
};
