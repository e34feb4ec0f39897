// CHyperLink: a dialog's static text turned into a link. The text is drawn
// in the link colour (the visited colour after a successful open, the hover
// colour while the mouse is over it), underlined while hovered (mode -1),
// always (1) or never (0); the target shows as tooltip and a click hands it
// to the shell's "open". The window is fitted to its text unless auto size
// is off: a right-aligned text keeps its right edge, a centred one its
// centre.
//
//   link.SetTarget("https://example.org");
//   link.SubclassDlgItem(IDC_HOME, this);
#pragma once

#include "AfxWin.h"

class CHyperLink : public CStatic {
public:
    // How a click opens the target; the shell unless replaced (tests).
    using OpenFunction = HINSTANCE (*)(HWND owner, const char* verb, const char* target, const char* parameters,
                                       const char* folder, int show);
    static OpenFunction s_pfnOpen;

    CHyperLink();
    ~CHyperLink() override;

    void SetTarget(const char* target);
    CString GetTarget() const { return m_target; }
    // A hover colour of (COLORREF)-1 is the system highlight colour.
    void SetLinkColours(COLORREF link, COLORREF visited, COLORREF hover = static_cast<COLORREF>(-1));
    COLORREF GetLinkColour() const { return m_linkColour; }
    COLORREF GetVisitedColour() const { return m_visitedColour; }
    COLORREF GetHoverColour() const { return m_hoverColour; }
    void SetVisited(bool visited = true);
    bool IsVisited() const { return m_bVisited != 0; }
    // Null loads the default hand cursor.
    void SetLinkCursor(HCURSOR cursor);
    HCURSOR GetLinkCursor() const { return m_hCursor; }
    void SetUnderlineMode(int mode);
    int GetUnderlineMode() const { return m_nUnderline; }
    void SetAutoSize(bool autoSize = true);
    bool IsAutoSize() const { return m_bAutoSize != 0; }

    bool IsOver() const { return m_bOver != 0; }
    // The font the text is drawn in now.
    HFONT GetCurrentFont() const;
    // The colour the text is drawn in now.
    COLORREF GetTextColour() const;

    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void FitToText();
    void LoadDefaultCursor();
    void UseFont(bool underlined);
    void Open();

    COLORREF m_linkColour = RGB(0, 0, 238);
    COLORREF m_visitedColour = RGB(85, 26, 139);
    COLORREF m_hoverColour = RGB(255, 0, 0);
    int m_bOver = 0;
    int m_bVisited = 0;
    int m_nUnderline = -1;
    int m_bAutoSize = 1;
    CString m_target;
    CFont m_underlineFont;
    CFont m_normalFont;
    HCURSOR m_hCursor = nullptr;
    bool m_bOwnsCursor = false;
    CToolTipCtrl m_toolTip;
    UINT_PTR m_nTimer = 100;
};
