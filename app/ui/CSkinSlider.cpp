/*
 * Supplies the pictures for the base slider's drawing: SetImageSet stores the set, sizes the thumb
 * and repaints an existing window, and while there is no set only the background is painted.
 */
#include "CSkinSlider.h"

#include "CSkinImageSet.h"
#include "SkinMessages.h"

bool CSkinSlider::SetImageSet(CSkinImageSet* images)
{
    m_pImages = images;
    // A null set takes the pictures away but leaves the last thumb size.
    if (images) {
        SIZE thumb = images->GetImageSize(SKIN_POS);
        SetThumbSize(thumb.cx, thumb.cy);
    }
    if (GetSafeHwnd()) {
        Paint();
        Invalidate(TRUE);
    }
    return true;
}

void CSkinSlider::DrawBackground(HDC dc, const RECT& rect)
{
    // A zero answer means the parent has not painted, so the button face colour fills in.
    if (!::SendMessageA(::GetParent(m_hWnd), WM_SKIN_PAINTBKGND, (WPARAM)dc, (LPARAM)m_hWnd))
        ::FillRect(dc, &rect, ::GetSysColorBrush(COLOR_BTNFACE));
    if (m_pImages)
        m_pImages->TileImage(dc, SKIN_NORMAL, rect, 0, 0, !IsWindowEnabled());
}

void CSkinSlider::DrawTrack(HDC dc, const RECT& rect)
{
    if (m_pImages && rect.right > rect.left && rect.bottom > rect.top)
        m_pImages->TileImage(dc, SKIN_SELECTED, rect, rect.left, rect.top, false);
}

void CSkinSlider::DrawThumb(HDC dc, const RECT& rect)
{
    if (!m_pImages || !IsWindowEnabled())
        return;
    RECT cell = rect;
    m_pImages->DrawCell(dc, SKIN_POS, cell, false);
}
