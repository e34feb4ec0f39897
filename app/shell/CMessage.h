// CMessage: the hint box with the check box "Always display this message".
// A hint is named by its string-table id: the same number gives the text
// and names the stored show-again switch, a DWORD under
// HKCU\<settings root>\ShowTips (HKLM is read when the user key is
// missing); a hint without a stored switch is shown.
//
//   CMessage tip(nullptr);
//   tip.ShowTip(IDS_BURN_WITHOUT_REENCODING);
#pragma once

#include "AfxWin.h"

class CMessage : public CDialog {
public:
    explicit CMessage(CWnd* parent);
    ~CMessage() override;

    // Shows the hint unless the user switched it off; 1 either way. The
    // text is the string of the id in the user's language, or the given
    // English text where the string table has none.
    int ShowTip(int messageId, const char* english = nullptr);
    static int IsTipEnabled(int messageId);
    static void SetTipEnabled(int messageId, int enabled);

    int m_nShow = 1;
    CString m_strText;
    int m_nMessageId = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // The check box stores its new state at once, so closing the box in
    // any way keeps what the user chose.
    afx_msg void OnAlwaysShow();
    DECLARE_MESSAGE_MAP()
};
