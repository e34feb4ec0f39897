/*
 * Starts a hover at the first mouse move, but only if leave tracking succeeds, since WM_MOUSELEAVE
 * is what ends it; messages still go on to CWnd.
 */
#include "CSkinWnd.h"

LRESULT CSkinWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEMOVE && !m_bHover) {
        TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, m_hWnd, 0};
        if (::TrackMouseEvent(&track)) {
            m_bHover = 1;
            Invalidate(TRUE);
        }
    } else if (message == WM_MOUSELEAVE) {
        m_bHover = 0;
        Invalidate(TRUE);
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
