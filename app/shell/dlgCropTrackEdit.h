// dlgCropTrackEdit: "Edit Media Track", where the user sets how many pixels
// are cropped from each side of a track's picture: one horizontal amount
// for the left and right edges alike, one vertical for top and bottom. A
// still of the track fills the preview with the cropped borders tinted;
// two sliders per axis, along the preview's edges, move mirror-wise.
//
//   dlgCropTrackEdit crop(nullptr);
//   crop.m_nSourceWidth = 720; crop.m_nSourceHeight = 576;
//   crop.m_nCropH = track.cropH; crop.m_nCropV = track.cropV;
//   crop.m_pPicture = thumbnail;          // may be null
//   if (crop.DoModal() == IDOK) { track.cropH = crop.m_nCropH; track.cropV = crop.m_nCropV; }
#pragma once

#include "AfxWin.h"
#include "iDib.h"
#include "nBmpDC.h"

class dlgCropTrackEdit : public CDialog {
public:
    enum { TintColour = RGB(255, 64, 64), Margin = 8 };

    explicit dlgCropTrackEdit(CWnd* parent = nullptr);
    ~dlgCropTrackEdit() override;

    BOOL OnInitDialog() override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

    int m_nSourceWidth = 0;
    int m_nSourceHeight = 0;
    int m_nCropH = 0;
    int m_nCropV = 0;
    iDib* m_pPicture = nullptr;

    int GetMaxH() const { return m_nMaxH; }
    int GetMaxV() const { return m_nMaxV; }
    // The preview's rectangle in client coordinates.
    RECT GetPreviewRect();
    // The picture with its tinted borders at the preview's place in dc
    // (the dialog's own client area without one).
    void DrawPreview(HDC dc = nullptr);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnSliderDraw(UINT id);
    void UpdateCropText();

    CSliderCtrl m_Left;
    CSliderCtrl m_Right;
    CSliderCtrl m_Top;
    CSliderCtrl m_Bottom;
    nBmpDC m_Preview;
    nBmpDC m_Tint;
    int m_nMaxH = 0;
    int m_nMaxV = 0;
};
