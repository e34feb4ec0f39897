// Selector: a small modal dialog that picks one text out of a list (the
// process priority, for one). The caller fills m_Texts and m_nSelected,
// runs DoModal and reads m_nSelected after IDOK.
//
//   Selector choice(nullptr);
//   choice.m_Texts.Add("High"); choice.m_Texts.Add("Normal");
//   choice.m_nSelected = 1;
//   if (choice.DoModal() == IDOK) use(choice.m_nSelected);
#pragma once

#include "AfxWin.h"
#include "nArray.h"

class Selector : public CDialog {
public:
    explicit Selector(CWnd* parent);
    ~Selector() override;

    // The preselection, and after IDOK the choice (0 when nothing was
    // selected); Cancel leaves it as the caller set it.
    int m_nSelected = 1;
    nArray<CString> m_Texts;
    CButton m_OK;
    CButton m_Cancel;
    CListBox m_List;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    // Empties the list, adds the texts in array order and selects the
    // preselection (none when it is outside the list).
    void Fill();
    afx_msg void OnListDoubleClick();
    afx_msg void OnListSelChange();
    DECLARE_MESSAGE_MAP()
};
