// dlgFloatVideo: the player's video in a window of its own, resizable and
// always on top. The player's video output becomes the window's only child
// and fills its client area; the window's placement is remembered as
// "FloatVideo" with the application's other placements.
#pragma once

#include "AfxWin.h"

class dlgFloatVideo : public CDialog {
public:
    explicit dlgFloatVideo(CWnd* parent);
    ~dlgFloatVideo() override;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    // On closing the video output is hidden and given back without parent,
    // so that it outlives the window.
    afx_msg void OnDestroy();
    void FitVideo();
    DECLARE_MESSAGE_MAP()
};
