// dlgUdfImage: "Make ISO UDF Image", the dialog that masters a finished
// DVD folder into an image file. It has no data of its own: its fields,
// buttons and their states are commands of the disc-project module.
//
//   dlgUdfImage dialog(g_ArchiveModule);
//   dialog.DoModal();
#pragma once

#include "AfxWin.h"

class kstArchiveModule;

class dlgUdfImage : public CDialog {
public:
    explicit dlgUdfImage(kstArchiveModule& module);

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

protected:
    BOOL OnInitDialog() override;

private:
    kstArchiveModule& m_Module;
};
