// CSkinEdit: an edit field that shows the picture behind it: its colour
// request is answered with a pattern brush of that picture, the text in the
// skin's module text colour. Each field keeps its own brush, rebuilt on
// every colour request, so every field shows its own part of the picture.
#pragma once

#include "AfxWin.h"

class CSkinEdit : public CEdit {
public:
    CSkinEdit() = default;
    ~CSkinEdit() override;
    // The colour request of an edit window (this object's or, when another
    // object holds the window, any skinned edit): prepares the DC and
    // answers the brush.
    HBRUSH PrepareColors(HWND edit, HDC dc);

private:
    HBRUSH m_hBrush = nullptr;
};
