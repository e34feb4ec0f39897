// CSkinStatic: a dialog label drawn over the picture behind it, in the skin
// font and the skin's module text colours (the hover colour while the mouse
// is over an enabled label). It keeps its own copy of its text: setting the
// same text again repaints nothing. A right click or the space key sends
// WM_COMMAND with the label's id to the parent.
#pragma once

#include "AfxWin.h"

class CSkinStatic : public CStatic {
public:
    const CString& GetText() const { return m_text; }
    bool IsHovered() const { return m_bHover != 0; }

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint(HDC dc);
    void Repaint();
    void NotifyParent();

    BYTE m_bEnabled = 1;
    CString m_text;
    BYTE m_bHover = 0;
};
