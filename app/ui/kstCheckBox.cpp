/*
 * Turns a button into an owner-drawn check box that holds its own check state. WindowProc answers
 * the check messages from m_bChecked, and clicks and the space key go through the same
 * BM_SETCHECK, which also asks for a repaint. DrawItem then composes background, picture and
 * caption off screen.
 */
#include "kstCheckBox.h"

#include "CSkinImageSet.h"
#include "CSkinMemDC.h"
#include "SkinColors.h"
#include "SkinManager.h"
#include "SkinMessages.h"

#include <cmath>

IMPLEMENT_DYNAMIC(kstCheckBox, CButton)

bool kstCheckBox::SetImageSet(CSkinImageSet* images)
{
    m_pImages = images;
    return images != nullptr;
}

void kstCheckBox::PreSubclassWindow()
{
    CButton::PreSubclassWindow();
    // Read before the style changes, because an owner-drawn button keeps no check state. The
    // indeterminate state, 2, counts as unchecked.
    m_bChecked = SendMessage(BM_GETCHECK) == 1 ? 1 : 0;
    ModifyStyle(0, BS_OWNERDRAW);
}

LRESULT kstCheckBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case BM_SETCHECK:
        m_bChecked = wParam == 1 ? 1 : 0;
        Invalidate(FALSE);
        return 0;
    case BM_GETCHECK:
        return m_bChecked;
    case WM_ERASEBKGND:
        // DrawItem covers the whole client area itself; erasing first would only flicker.
        return 1;
    case WM_KEYUP:
        if (wParam == VK_SPACE)
            SendMessage(BM_SETCHECK, m_bChecked ? 0 : 1);
        break;
    case WM_LBUTTONUP:
        // Toggled before the button's own handling, so a BN_CLICKED handler that asks for the
        // check gets the new value.
        SendMessage(BM_SETCHECK, m_bChecked ? 0 : 1);
        break;
    default:
        break;
    }
    return CButton::WindowProc(message, wParam, lParam);
}

void kstCheckBox::DrawItem(LPDRAWITEMSTRUCT item)
{
    if (!m_pImages)
        return;
    CSkinMemDC dc(item->hDC);
    ::SetBkMode(dc.m_hDC, TRANSPARENT);
    ::SetTextColor(dc.m_hDC, SkinColors.ModuleTextColor);
    RECT client;
    GetClientRect(&client);
    // The background comes first, at the control's own coordinates; then
    // the picture is centred vertically by moving the origin.
    if (!::SendMessageA(::GetParent(m_hWnd), WM_SKIN_PAINTBKGND, (WPARAM)dc.m_hDC, (LPARAM)m_hWnd))
        ::FillRect(dc.m_hDC, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    SIZE size = m_pImages->GetImageSize(SKIN_NORMAL);
    // A 13-pixel picture in a 20-pixel client gives 3.5, rounded to 4; moving the window origin by
    // -4 shifts the drawing down 4 pixels.
    int offset = static_cast<int>(std::lround((client.bottom - client.top) / 2.0 - size.cy / 2.0));
    POINT origin;
    ::OffsetWindowOrgEx(dc.m_hDC, 0, -offset, &origin);
    RECT cell = {0, 0, size.cx, size.cy};
    bool disabled = (item->itemState & ODS_DISABLED) != 0;
    m_pImages->DrawCell(dc.m_hDC, m_bChecked ? SKIN_DOWN : SKIN_NORMAL, cell, disabled);
    ::SetWindowOrgEx(dc.m_hDC, origin.x, origin.y, nullptr);

    CString caption;
    GetWindowText(caption);
    // The origin is back in place by now, since DT_VCENTER does its own centring within the item
    // rectangle.
    RECT text = item->rcItem;
    text.left += size.cx;
    ::SetTextColor(dc.m_hDC, disabled ? SkinColors.ModuleDisabledTextColor : SkinColors.ModuleTextColor);
    HGDIOBJ oldFont = nullptr;
    if (HFONT font = TheSkinManager().GetSkinFont())
        oldFont = ::SelectObject(dc.m_hDC, font);
    ::DrawTextA(dc.m_hDC, caption, -1, &text, DT_SINGLELINE | DT_VCENTER);
    if (oldFont)
        ::SelectObject(dc.m_hDC, oldFont);
}
