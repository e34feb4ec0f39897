// CGradientCtrl: a control that shows a horizontal colour ramp: a start
// colour at 0, an end colour at 1 and coloured pegs between them; each
// column's colour lies on the straight line between the two neighbouring
// pegs (interpolation setting 1; 0 takes the left peg's colour flat).
// Peg markers, small triangles above or below the ramp, can be switched
// on per side; with both off the ramp fills the whole client area.
//
//   CGradientCtrl ramp;
//   ramp.Create(CRect(0, 0, 340, 20), parent, 601);
//   ramp.SetStartPegColour(RGB(0, 255, 0));
//   ramp.SetEndPegColour(RGB(255, 0, 0));
//   ramp.AddPeg(RGB(255, 255, 0), 0.5f);
//   ramp.SetInterpolationMethod(CGradientCtrl::Linear);
//   ramp.ShowPegs(false, false);
#pragma once

#include <vector>

#include "AfxWnd.h"

class CGradientCtrl : public CWnd {
public:
    enum { Flat = 0, Linear = 1 };
    static const char* const kWindowClass;  // "MFCGradientCtrl"

    CGradientCtrl() = default;
    ~CGradientCtrl() override;

    // A visible child control of the parent with that rectangle and id.
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);

    void SetStartPegColour(COLORREF colour);
    void SetEndPegColour(COLORREF colour);
    // A peg at a position from 0 to 1 (clamped); its index among the pegs.
    int AddPeg(COLORREF colour, float position);
    int GetPegCount() const { return static_cast<int>(m_pegs.size()); }
    void SetInterpolationMethod(int method);
    int GetInterpolationMethod() const { return m_nInterpolation; }
    // Peg markers above (top) and below (bottom) the ramp.
    void ShowPegs(bool top, bool bottom);

    // The ramp's colour at a position from 0 to 1.
    COLORREF ColourAt(float position) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Peg {
        float position;
        COLORREF colour;
    };
    void Paint(HDC dc);
    void Redraw();

    COLORREF m_start = RGB(0, 0, 0);
    COLORREF m_end = RGB(255, 255, 255);
    std::vector<Peg> m_pegs;  // sorted by position
    int m_nInterpolation = Linear;
    bool m_bTopPegs = true;
    bool m_bBottomPegs = true;
};
