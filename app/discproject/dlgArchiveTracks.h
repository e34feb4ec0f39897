// dlgArchiveTracks: the second page of a disc project: the project's track
// list (a list over the module's track map) with the buttons for tracks,
// the start menu, the image and burning. Every command and update request
// goes to the disc-project module.
#pragma once

#include "AfxWin.h"
#include "nDataList.h"

class kstArchiveModule;

class dlgArchiveTracks : public CDialog {
public:
    explicit dlgArchiveTracks(kstArchiveModule& module);

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

    nDataList m_List;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    kstArchiveModule& m_Module;
};
