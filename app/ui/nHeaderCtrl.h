// nHeaderCtrl: the framework object of a list view's own header window.
// nListCtrl attaches one to its header so that the header has an object of
// its own; it paints and erases exactly as the header control does.
#pragma once

#include "AfxWin.h"

class nHeaderCtrl : public CHeaderCtrl {
protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()
};
