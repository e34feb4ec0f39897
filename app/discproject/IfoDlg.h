// IfoDlg: the DVD structure dialog, in which the user picks from the title
// sets of a DVD folder the title set, program chain, audio tracks and
// subtitles to convert or copy, and the copy mode. The caller fills the
// title-set records, the output format and the CDVDSource to fill; OK
// writes the choice into the source.
//
//   IfoDlg dialog;
//   dialog.m_Titles.push_back(info);        // one DvdTitleInfo per title set
//   dialog.m_OutputFormat = 83;             // DVD
//   dialog.m_pSource = &source;
//   if (dialog.DoModal() == IDOK) ...
#pragma once

#include <vector>

#include "AfxWin.h"
#include "DvdTitleInfo.h"

class CDVDSource;

// The lists' texts, one entry each.
CString IfoTitleText(int position);
CString IfoPgcText(const DvdTitleInfo& title, int pgc);
// "01:32:10.12" followed by the shell's spoken-out duration.
CString IfoPgcTimeText(const DvdTitleInfo::Pgc& pgc);
CString IfoAudioText(const DvdTitleInfo::Audio& audio);
CString IfoSubtitleText(int position, const std::pair<char, char>& language);
// Characters of a language code that are no letters become blanks.
void BlankLanguage(char& first, char& second);
// The program chain's whole seconds, rounded up past half a second.
int PgcLengthSeconds(const DvdTitleInfo::Pgc& pgc);
// The choice written into the source: title set t (from 0), program chain
// p, copy-mode flags, the chosen audio pairs and subtitle positions. False
// (the source untouched) when t or p names nothing; pairs and positions
// beyond the title set's attributes are left out.
struct IfoChoice {
    int title = 0, pgc = 0;
    bool quickCopy = false, shrink = false, copyPgc = false;
    std::vector<int> audioPairs;
    std::vector<int> subtitles;
};
bool StoreIfoChoice(const std::vector<DvdTitleInfo>& titles, const IfoChoice& choice, CDVDSource* source);

class IfoDlg : public CDialog {
public:
    IfoDlg();

    std::vector<DvdTitleInfo> m_Titles;
    int m_OutputFormat = -1;  // 83: DVD; -1 none set
    CDVDSource* m_pSource = nullptr;
    int m_QuickCopy = 0;
    int m_Shrink = 0;
    int m_CopyPgc = 0;

    void FillTitleList();
    void FillPgcList(int title);
    void FillAudioList(int title, int pgc);
    void FillSubtitleList(int title, int pgc);

    afx_msg void OnTitleSelChange();
    afx_msg void OnPgcSelChange();
    afx_msg void OnStreamSelChange();
    afx_msg void OnCopyModeChange();
    afx_msg void OnTitleDoubleClick();
    void OnQuickCopy();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    DECLARE_MESSAGE_MAP()

private:
    HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
    void SelectAllStreams(bool select);
    int Selection(int id) const;
};
