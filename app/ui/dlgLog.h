// dlgLog: the log window; see LogViews.h.
//
//   dlgLog* log = new dlgLog(nullptr);
//   log->Create(IDD_LOG, mainWindow);
//   log->ShowWindow(SW_SHOW);
#pragma once

#include "AfxWin.h"
#include "LogViews.h"
#include "nDataList.h"

class dlgLog : public CDialog {
public:
    explicit dlgLog(CWnd* parent);

    nDataList m_List;
    CImageList m_Images;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};
