// CSkinScrollBar: a scroll-bar control drawn from one bitmap of 9 x 3
// square cells of size w (w = bitmap width / 9). Columns 0..3 serve vertical
// bars and 4..7 horizontal ones: first arrow, second arrow, thumb, track;
// rows: normal, hot, pressed; column 8 holds the corner box. The bar keeps
// its own copy of the scroll state (SBM_SETSCROLLINFO / SBM_GETSCROLLINFO)
// and tells its parent with WM_VSCROLL or WM_HSCROLL (lParam the bar):
// arrows and track at once, then after 500 ms every 100 ms while held; a
// thumb drag a thumb-track per change and one thumb-position at the end.
// The bitmap belongs to the caller.
#pragma once

#include "AfxWin.h"

class CSkinScrollBar : public CScrollBar {
public:
    // The parts of a bar, as scroll codes.
    enum Part {
        PartNone = -1,
        PartFirstArrow = 0,
        PartSecondArrow = 1,
        PartPageUp = 2,
        PartPageDown = 3,
        PartThumb = 5
    };

    // Where the parts lie along a bar of a length for a scroll state.
    struct Layout {
        int length;
        int arrow;   // each arrow's length
        int offset;  // the thumb's distance from the first arrow
        int thumb;   // the thumb's length
    };
    static Layout LayoutFor(int length, int cell, int minimum, int maximum, int page, int position);
    // The part at a distance along the bar; PartNone outside it.
    static int HitTestAlong(const Layout& layout, int along);

    void SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const { return m_hBitmap; }
    int GetCellSize() const { return m_nCell; }
    bool IsVertical() const;
    bool IsDragging() const { return m_bDragging != 0; }
    const SCROLLINFO& GetCache() const { return m_cache; }
    int GetTrackPosition() const { return m_nTrackPos; }
    Layout CurrentLayout() const;
    // A point of the client area.
    int HitTest(POINT point) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint(HDC dc);
    void DrawCell(HDC dc, HDC cells, int column, int row, const RECT& place, bool stretch);
    void Notify(int code, int position = 0);
    int Along(POINT point) const { return IsVertical() ? point.y : point.x; }
    void OnTimerTick(UINT_PTR id);
    void StopTimers();

    HBITMAP m_hBitmap = nullptr;
    int m_nCell = 0;
    int m_nRowHeight = 0;
    int m_nLength = 0;
    SCROLLINFO m_cache = {sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    int m_nTrackPos = -1;
    int m_bDragging = 0;
    POINT m_dragStart = {};
    int m_nDragStartPos = 0;
    int m_nPressedPart = PartNone;
    BYTE m_bRepeating = 0;
    int m_nHoverPart = PartNone;
    BYTE m_bPressedLeft = 0;
    BYTE m_bTracking = 0;
};
