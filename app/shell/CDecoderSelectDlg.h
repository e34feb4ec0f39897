// CDecoderSelectDlg ("Codec Overview"): the DirectShow filters the system's
// filter mapper finds for a kind of MPEG stream, with name, server path,
// class id and merit, and the buttons that raise or lower a filter's merit
// so that intelligent connect prefers or avoids it.
//
//   CDecoderSelectDlg codecs(nullptr);
//   codecs.Enumerate();
//   codecs.SelectByName("Tervalis");
//   if (codecs.DoModal() == IDOK) { CString name; codecs.GetSelectedName(name); }
#pragma once

#include "AfxWin.h"

// The merit steps of the two buttons: a step of 0x100000 above 0x0F000000
// (Higher) and up to 0x03000000 (Lower), else of 0x1000000; the result
// stays within 0 ... 0xFFFFFFFF instead of wrapping around.
unsigned long RaiseFilterMerit(unsigned long merit);
unsigned long LowerFilterMerit(unsigned long merit);

class CDecoderSelectDlg : public CDialog {
public:
    enum { MAX_FILTERS = 128, MAX_TYPES = 3 };
    // The stream kinds of list 10017, in list order.
    enum Kind { KIND_MPEG2_VIDEO, KIND_MPEG2_PROGRAM, KIND_MPEG2_TRANSPORT, KIND_MPEG1, KIND_MPEG_AUDIO, KIND_AC3,
                KIND_ALL, KIND_COUNT };

    struct Filter {
        CLSID clsid;
        CString clsidText;
        CString name;
        CString serverPath;
        unsigned long merit;
    };

    explicit CDecoderSelectDlg(CWnd* parent);
    ~CDecoderSelectDlg() override;

    // Fills the table with the filters of the current search types; true.
    bool Enumerate();
    // The first filter whose name contains the text (case-sensitive).
    bool SelectByName(const char* text);
    // "undefined" while nothing is selected.
    void GetSelectedName(CString& name) const;
    void GetSelectedClsid(GUID& clsid) const;
    void SetKind(int kind);

    int GetCount() const { return m_nCount; }
    const Filter& GetFilter(int index) const { return m_Filters[index]; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnKindChange();
    afx_msg void OnFilterChange();
    afx_msg void OnHigher();
    afx_msg void OnLower();
    // Tells the user a merit could not be written; tests replace it.
    virtual void ShowMeritError();
    DECLARE_MESSAGE_MAP()

private:
    void Refill();
    void ShowDetails();
    void ChangeMerit(bool higher);

    Filter m_Filters[MAX_FILTERS];
    int m_nCount = 0;
    int m_nSelected = -1;
    int m_nInputTypes = 0;
    GUID m_InputTypes[MAX_TYPES * 2];
    int m_nOutputTypes = 0;
    GUID m_OutputTypes[2];
    CComboBox m_Kinds;
    CListBox m_List;
};
