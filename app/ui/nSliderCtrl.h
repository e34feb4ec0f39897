// nSliderCtrl: a trackbar that draws itself into a back buffer: background,
// the track filled up to the thumb (or the selection range when the style
// has TBS_ENABLESELRANGE), the thumb and the window text centred over it.
// The mouse sets the value directly (a press left of a horizontal track
// gives the minimum, right of it the maximum; a vertical slider has its
// maximum at the top) and the parent hears WM_HSCROLL (wParam 0, lParam the
// slider) on every change made with the mouse.
//
// Ranges need not start at 0: positions map onto minimum..maximum.
#pragma once

#include "AfxWin.h"
#include "nBmpDC.h"

class nSliderCtrl : public CSliderCtrl {
    DECLARE_DYNAMIC(nSliderCtrl)

public:
    bool IsDragging() const { return m_bDragging != 0; }
    // The thumb centre along the track for a value (client coordinates).
    int ThumbCentre(int value) const;

    virtual void Paint();
    // The value for a point of the client area.
    virtual int PositionFromPoint(POINT point);
    virtual void SetThumbSize(int width, int height);
    virtual void DrawThumb(HDC dc, const RECT& rect);
    virtual void DrawTrack(HDC dc, const RECT& rect);
    virtual void DrawBackground(HDC dc, const RECT& rect);

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The thumb's extent along the track.
    int ThumbExtent() const;

private:
    void Renew();
    void SetFromMouse(POINT point);
    void Refresh();

    BYTE m_bDragging = 0;
    nBmpDC m_back;
    BYTE m_bHorizontal = 1;
    BYTE m_bSelection = 0;
    int m_nThumbWidth = 4;
    int m_nThumbHeight = -1;
};
