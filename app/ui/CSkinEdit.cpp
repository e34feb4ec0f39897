/*
 * Lets an edit control show its parent's skin: PrepareColors has the parent paint its background
 * into a picture and returns a pattern brush made from it, which this object owns and replaces on
 * the next call.
 */
#include "CSkinEdit.h"

#include "SkinColors.h"
#include "SkinMessages.h"
#include "nBmpDC.h"

CSkinEdit::~CSkinEdit()
{
    if (m_hBrush)
        ::DeleteObject(m_hBrush);
}

HBRUSH CSkinEdit::PrepareColors(HWND edit, HDC dc)
{
    nBmpDC picture;
    if (picture.Create(edit)) {
        RECT client;
        picture.GetClientRect(&client);
        if (!::SendMessageA(::GetParent(edit), WM_SKIN_PAINTBKGND, (WPARAM)picture.GetDC(), (LPARAM)edit))
            ::FillRect(picture.GetDC(), &client, ::GetSysColorBrush(COLOR_BTNFACE));
        HBITMAP bitmap = static_cast<HBITMAP>(::GetCurrentObject(picture.GetDC(), OBJ_BITMAP));
        if (m_hBrush)
            ::DeleteObject(m_hBrush);
        // The brush keeps its own copy of the pattern.
        m_hBrush = ::CreatePatternBrush(bitmap);
    }
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, SkinColors.ModuleTextColor);
    // If no picture could be created, the brush of an earlier call still serves. The caller must
    // not delete the result.
    return m_hBrush ? m_hBrush : ::GetSysColorBrush(COLOR_BTNFACE);
}
