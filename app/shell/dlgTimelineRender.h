// dlgTimelineRender: the modal "Render Timeline" dialog. It has no logic of
// its own: each control is a command of the timeline, which fills the
// controls through the update pass, refreshes them on every progress tick
// and ends the dialog when the render completes.
#pragma once

#include "AfxWin.h"

class dlgTimelineRender : public CDialog {
public:
    explicit dlgTimelineRender(CWnd* parent);

    BOOL OnInitDialog() override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

    CCmdTarget* m_pTarget;
    bool m_bAllowLossless;
    CString m_strStatus;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
