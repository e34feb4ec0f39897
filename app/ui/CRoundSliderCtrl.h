// CRoundSliderCtrl: a trackbar turned into a round knob. The window is
// clipped to a circle, a dot on a ring shows the value, dragging turns it
// (vertically: 200 pixels cover the range; or by the angle around the
// centre), the keys step it with wrap-around and the wheel by lines. The
// parent hears WM_HSCROLL (posted; low word the code, high word the value);
// a click that did not turn the knob sends WM_COMMAND with the command id.
// While dragging the cursor is hidden and afterwards put back where the drag
// began. With an image set the face is the set's NORMAL picture (DOWN while
// unchecked); without one the knob is drawn with shaded rings.
//
// The skin engine makes knobs on the heap (SkinManager::CreateRoundSlider);
// such a knob deletes itself when its window is destroyed.
#pragma once

#include "AfxWin.h"

class CSkinImageSet;

class CRoundSliderCtrl : public CSliderCtrl {
    DECLARE_DYNAMIC(CRoundSliderCtrl)

public:
    CRoundSliderCtrl();
    ~CRoundSliderCtrl() override;

    virtual void SetTextFormat(const char* format);
    virtual CString GetTextFormat() const { return m_textFormat; }
    virtual void SetDotRadius(int radius);
    virtual int GetDotRadius() const { return m_nDotRadius; }
    virtual void SetDotOnlyGrab(bool only) { m_bDotOnlyGrab = only ? 1 : 0; }
    virtual bool GetDotOnlyGrab() const { return m_bDotOnlyGrab != 0; }
    virtual void SetZeroAngle(int degrees);
    virtual int GetZeroAngle() const { return m_nZeroAngle; }
    virtual void SetInverted(bool inverted);
    virtual bool GetInverted() const { return m_bInverted != 0; }
    virtual void SetDotInside(bool inside);
    virtual bool GetDotInside() const { return m_bDotInside != 0; }
    virtual void SetFaceColor(COLORREF color);
    virtual void SetSecondColor(COLORREF color);
    virtual void SetTextColor(COLORREF color);
    virtual void SetFontWeight(int weight);
    virtual void SetFontUnderline(bool underline);
    virtual void SetFontItalic(bool italic);
    // Stored negated: a character height.
    virtual void SetFontHeight(int height);
    virtual void SetFontFaceName(const char* face);
    virtual CString GetValueText() const;
    virtual void RebuildFont();
    virtual void Layout();
    // The value for a point (client coordinates); true when it changed.
    virtual bool SetValueFromPoint(POINT point);
    virtual void NotifyParent(int code);

    void SetKnobRadius(int radius) { m_nKnobRadius = radius; }
    // The angle the range spreads over; kept across later layouts.
    void SetAngleRange(int degrees);
    void SetCommandId(UINT id) { m_nCommandId = id; }
    bool SetImageSet(CSkinImageSet* images);
    // Angle drag: the value follows the angle of the pointer.
    void SetAngleDrag(bool angle) { m_nAngleDrag = angle ? 1 : 0; }
    void SetAutoDelete(bool autoDelete) { m_bAutoDelete = autoDelete; }

    int GetAngleRange() const { return m_nAngleRange; }
    POINT GetCentre() const { return POINT{m_nCentreX, m_nCentreY}; }
    POINT GetDotPosition() const { return POINT{m_nDotX, m_nDotY}; }
    bool IsDragging() const { return m_bDragging != 0; }
    bool IsChecked() const { return m_bChecked != 0; }

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    void Paint(HDC dc);
    void PaintShaded(HDC dc, int width);
    void RepaintNow();
    void StepKey(UINT key);

    int m_nCentreX = 0;
    int m_nCentreY = 0;
    int m_nDotX = 0;
    int m_nDotY = 0;
    int m_nKnobRadius = 0;
    int m_nZeroAngle = 0;
    BYTE m_bInverted = 0;
    CString m_textFormat;
    int m_nDotRadius = 7;
    BYTE m_bDragging = 0;
    BYTE m_bTurned = 0;
    BYTE m_bDotOnlyGrab = 0;
    POINT m_dragStart = {};
    int m_nDragStartValue = 0;
    POINT m_savedCursor = {};
    int m_nAngleDrag = 0;
    BYTE m_bDotInside = 0;
    LOGFONTA m_logFont = {};
    CFont m_font;
    COLORREF m_textColor;
    COLORREF m_faceColor;
    COLORREF m_secondColor = RGB(0xC8, 0xC8, 0xC8);
    CSkinImageSet* m_pImages = nullptr;
    BYTE m_bBitmapMode = 0;
    BYTE m_bChecked = 1;
    BYTE m_bRightClickToggles = 1;
    UINT m_nCommandId = 0;
    int m_nAngleRange = 360;
    bool m_bAngleRangeSet = false;
    bool m_bAutoDelete = false;
};
