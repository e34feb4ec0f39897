// CTXConvertProfileList: the drop-down of output formats and their profiles
// that a panel zone opens: a child dialog (template 4247) holding one
// CTXListBox (control 7564) with a skinned vertical scroll bar (bitmap
// 4250). The conversion engine fills it with a header line per format (item
// data 4248, entry profile -1) and a line per profile (item data 1). A
// selection change or a double click sends the registered message
// "CloseCTXConvertProfileList" (wParam 1) to the parent.
//
// The entries belong to the engine; the list keeps only pointers.
#pragma once

#include "AfxWin.h"
#include "CTXListBox.h"
#include "iAlphaZoneCombobox.h"
#include "nArray.h"
#include "nConvertFormatProfile.h"

class CTXConvertProfileList : public CDialog, public iAlphaZoneCombobox {
public:
    enum { IDD = 4247, IDC_LIST = 7564, IDB_SCROLLBAR = 4250, IDB_FORMAT = 4248 };
    // What Toggle answers.
    enum { ToggleResult = 1058 };

    explicit CTXConvertProfileList(CWnd* parent = nullptr);
    ~CTXConvertProfileList() override;

    // -1 when nothing with an entry is selected.
    int GetSelectedProfile();
    int GetSelectedFormat();
    int HideList();

    // --- iAlphaZoneCombobox
    int GetCurSel() override;
    int Toggle() override;
    // (x, y) on the screen; the size stays.
    void MoveTo(int x, int y, int width, int height) override;

    CTXListBox& GetList() { return m_list; }
    nArray<nConvertFormatProfile*>& GetEntries() { return m_entries; }
    UINT GetCloseMessage() const { return m_nCloseMessage; }

    BOOL OnInitDialog() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    const nConvertFormatProfile* SelectedEntry();
    void FitList();

    CFont m_font;
    HBITMAP m_hScrollBitmap = nullptr;
    CTXListBox m_list;
    nArray<nConvertFormatProfile*> m_entries;
    UINT m_nCloseMessage;
};
