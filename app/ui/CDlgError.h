// CDlgError: the error dialog of the application log; see LogViews.h.
//
//   CDlgError dialog(nullptr);
//   dialog.m_strMessage = text;
//   dialog.DoModal();
#pragma once

#include "AfxWin.h"
#include "LogViews.h"
#include "nDataList.h"

class CDlgError : public CDialog {
public:
    // How much shorter the dialog is while its details are hidden (pixels).
    enum { DETAILS_HEIGHT = 100 };

    explicit CDlgError(CWnd* parent);

    CString m_strMessage;
    nDataList m_List;
    CImageList m_Images;
    bool m_bDetails;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnDetails();
    DECLARE_MESSAGE_MAP()
};
