// dlgArchiveStartMenu: the start menu's preview dialog ("Edit Title Menu").
// It shows the rendered menu where its placeholder frame stands, offers the
// background, header, footer and label styles (commands of the start menu,
// which is its command target and sends each refreshed picture back as
// message 0x8001), and opens the track editor for a clicked thumbnail.
//
//   dlgArchiveStartMenu dialog(nullptr);
//   dialog.m_pMenu = &menu;          // borrowed
//   dialog.DoModal();
#pragma once

#include "AfxWin.h"
#include "nBmpDC.h"

class kstArchiveMenu;
class iDib;
class CDVDSource;

class dlgArchiveStartMenu : public CDialog {
public:
    enum { PictureMessage = 0x8001 };

    explicit dlgArchiveStartMenu(CWnd* parent = nullptr);
    ~dlgArchiveStartMenu() override;

    // The thumbnail under a point of the dialog's client area, or -1.
    int HitTest(int x, int y);
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);

    kstArchiveMenu* m_pMenu = nullptr;  // borrowed
    HDC PreviewDC() const { return m_Dc.GetDC(); }

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The track editor on track i's details; true when it changed anything.
    virtual bool EditTrack(const char* file, iDib* thumbnail, CString* title, CDVDSource* dvd);
    DECLARE_MESSAGE_MAP()

private:
    void TakePicture(HBITMAP bitmap);
    RECT PlaceholderRect() const;  // in the dialog's client coordinates
    nBmpDC m_Dc;
    HBRUSH m_Brush = nullptr;
};
