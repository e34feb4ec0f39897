// CTXListBox: an owner-drawn list box (LBS_OWNERDRAWFIXED | LBS_HASSTRINGS
// in the template) with fixed-height items and no border. An item's data
// says what goes before its text: 0 nothing (the text 5 pixels in), 1 room
// for a picture but none, any other value the id of a bitmap resource drawn
// in the image box. The owner sets the colours.
//
//   list.SubclassDlgItem(7564, this);
//   list.SetBackgroundColors(RGB(40, 40, 40), RGB(0, 64, 128));
//   list.AddItem(4248, "MPEG-2");   // bitmap 4248 before the text
//   list.AddItem(1, "DVD PAL");      // indented under it
#pragma once

#include "AfxWin.h"

class CTXListBox : public CListBox {
    DECLARE_DYNAMIC(CTXListBox)

public:
    // Appends the text with its data; LB_ERR or LB_ERRSPACE as they come.
    int AddItem(DWORD_PTR data, const char* text);
    void SetColors(COLORREF text, COLORREF selectedText);
    void SetBackgroundColors(COLORREF background, COLORREF selection);
    // The image box takes this size; bitmaps are stretched into it from
    // their own full size.
    void SetImageSize(int width, int height);

    int GetItemHeightValue() const { return m_nItemHeight; }
    SIZE GetImageBox() const { return SIZE{m_nImageWidth, m_nImageHeight}; }
    // Where an item's text starts for its data.
    int TextIndent(DWORD_PTR data) const;

    void DrawItem(LPDRAWITEMSTRUCT item) override;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override;

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    CBrush m_background;
    CBrush m_disabledBrush;
    short m_nItemHeight = 18;
    COLORREF m_selectedTextColor = 0;
    COLORREF m_textColor = 0;
    COLORREF m_selectionColor = 0;
    short m_nImageWidth = 16;
    short m_nImageHeight = 16;
    BYTE m_bStretch = 0;
};
