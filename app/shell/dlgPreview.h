// dlgPreview: "Preview Preprocessing", what the conversion of one convert
// list track will look like. A copy of the output profile builds the
// track's conversion graph without running it, ending in a video renderer
// behind the preprocessing; the player shows it paused on the first
// picture in the preview frame, and its buttons and slider take over. For
// a DVD title the dialog also lists the title's VOB files (shown only).
//
//   dlgPreview preview(nullptr);
//   preview.m_Profile = module.m_Profile;   // the dialog's own copy
//   preview.m_pTrack = &track;
//   preview.SetFrameRate(25);
//   preview.DoModal();                      // writes no output file
#pragma once

#include "AfxWin.h"
#include "PreviewSource.h"
#include "kstCompressProfile.h"
#include "nBmpDC.h"

class iMediaPlayer;
class kstConvertTrack;

class dlgPreview : public CDialog {
public:
    explicit dlgPreview(CWnd* parent = nullptr);
    ~dlgPreview() override;

    void SetFrameRate(int framesPerSecond) { m_nFrameRate = framesPerSecond; }
    int GetFrameRate() const { return m_nFrameRate; }
    iMediaPlayer* GetPlayer() const { return m_pPlayer; }
    const PreviewSource& GetRequest() const { return m_Request; }

    BOOL OnInitDialog() override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

    iMediaPlayer* m_pPlayer;  // owned
    int m_nFrameRate = 25;
    kstConvertTrack* m_pTrack = nullptr;  // set by the caller
    kstCompressProfile m_Profile;         // assigned by the caller
    nBmpDC m_Background;                  // the preview frame's background

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void FillVobList();
    bool BuildPreviewGraph();
    void StartPreview();

    PreviewSource m_Request;
};
