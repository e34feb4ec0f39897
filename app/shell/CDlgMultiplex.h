// CDlgMultiplex: the multiplex / demultiplex tool. In multiplex mode it
// joins a video and an audio elementary stream into a program stream of a
// chosen standard (the in-process multiplexer), or, when one program stream
// is both inputs, multiplexes it anew (the remultiplex graph); in
// demultiplex mode it splits a program stream into its video and audio
// streams (the demultiplex graph). The file fields keep their histories.
//
//   CDlgMultiplex tool(nullptr);
//   tool.m_nMode = CDlgMultiplex::MODE_MULTIPLEX;
//   tool.DoModal();
#pragma once

#include "AfxWin.h"
#include "CHistoryCombo.h"
#include "nFilterGraph.h"

class CDlgMultiplex : public CDialog, public DirectShow::iFilterGraphNotify {
public:
    enum { MODE_MULTIPLEX = 1, MODE_DEMULTIPLEX = 2 };
    // The standard list's entries: VCD, SVCD, DVD/VOB, MPEG-1, MPEG-2.
    enum { STANDARD_COUNT = 5 };

    explicit CDlgMultiplex(CWnd* parent);
    ~CDlgMultiplex() override;

    // The in-process multiplexer's format for a standard index.
    static int MultiplexFormat(int standard);

    void OnGraphEvent(DirectShow::nFilterGraph* graph, long code, LONGLONG param1, LONGLONG param2) override;
    // True while a remultiplex or demultiplex graph runs.
    bool IsGraphRunning() const { return m_bGraphRunning; }

    CComboBox m_Standard;
    CHistoryCombo m_StreamFile;
    CHistoryCombo m_AudioFile;
    CHistoryCombo m_VideoFile;
    CProgressCtrl m_Progress;
    CString m_strStatus;
    CString m_strVideoLabel;
    CString m_strAudioLabel;
    CString m_strStreamLabel;
    int m_nMode = MODE_MULTIPLEX;
    int m_nStandard = 4;
    DirectShow::nFilterGraph m_Graph;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // The file chooser of the browse buttons; false when cancelled. Tests
    // answer it.
    virtual bool ChooseFile(const CString& filter, bool mustExist, CString& path);
    afx_msg void OnBrowseVideo();
    afx_msg void OnBrowseAudio();
    afx_msg void OnBrowseStream();
    afx_msg void OnStandardChange();
    afx_msg void OnStart();
    afx_msg void OnCancelGraph();
    afx_msg void OnClear();
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    // Sets the video field; a program stream that carries audio is both
    // inputs, so the audio field takes it too.
    void TakeVideoFile(const CString& path);
    void StartGraph(bool demultiplex, const CString& video, const CString& audio, const CString& stream);
    void EndGraph();
    void ShowStatus(const CString& text);
    static int WINAPI OnMultiplexProgress(int done, int total);

    bool m_bGraphRunning = false;
};
