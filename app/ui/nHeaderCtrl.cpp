/*
 * Hands painting and erasing to CWnd, so the header control draws itself.
 */
#include "nHeaderCtrl.h"

BEGIN_MESSAGE_MAP(nHeaderCtrl, CHeaderCtrl)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void nHeaderCtrl::OnPaint()
{
    CWnd::OnPaint();
}

BOOL nHeaderCtrl::OnEraseBkgnd(CDC* pDC)
{
    return CWnd::OnEraseBkgnd(pDC);
}
