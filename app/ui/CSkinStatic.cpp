/*
 * Draws the whole label while its background is erased; the WM_PAINT handler does not call Paint.
 * Later changes of text, hover or enabled state therefore go through Repaint, which asks for an
 * erase and so brings Paint back with the new state. The text is read once on subclassing and then
 * kept in m_text, which drawing and WM_GETTEXT both use.
 */
#include "CSkinStatic.h"

#include "KitImage.h"
#include "SkinColors.h"
#include "SkinManager.h"
#include "SkinMessages.h"
#include "nRect.h"

#include <cstring>

namespace {
const UINT_PTR HoverTimer = 0;
}

void CSkinStatic::PreSubclassWindow()
{
    CStatic::PreSubclassWindow();
    m_bEnabled = ::IsWindowEnabled(m_hWnd) ? 1 : 0;
    m_bHover = 0;
    // MFC calls this before it routes the window's messages here, so the text comes from the
    // control itself and not from the still empty m_text.
    GetWindowText(m_text);
}

void CSkinStatic::Repaint()
{
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

void CSkinStatic::NotifyParent()
{
    ::SendMessageA(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(m_hWnd), 0), 0);
}

void CSkinStatic::Paint(HDC dc)
{
    nRect client;
    client.Set(m_hWnd, 0);
    nRect place;
    place.Set(m_hWnd, 1);
    POINT offset = {place.left, place.top};
    HWND parent = ::GetParent(m_hWnd);
    auto* picture = reinterpret_cast<KitImage*>(::SendMessageA(parent, WM_SKIN_GETBKGND, (WPARAM)&offset, 0));
    // An offset of (30, 12) makes the tiling start at (-30, -12). Without a picture the parent is
    // asked to paint instead.
    if (picture)
        picture->Tile(dc, client, POINT{-offset.x, -offset.y});
    else if (!::SendMessageA(parent, WM_SKIN_PAINTBKGND, (WPARAM)dc, (LPARAM)m_hWnd))
        ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));

    HGDIOBJ oldFont = nullptr;
    if (HFONT font = TheSkinManager().GetSkinFont())
        oldFont = ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    COLORREF colour = !m_bEnabled ? SkinColors.ModuleDisabledTextColor
                                  : (m_bHover ? SkinColors.ModuleTextColorOver : SkinColors.ModuleTextColor);
    ::SetTextColor(dc, colour);
    DWORD style = GetStyle();
    RECT text = client;
    text.left = (style & SS_NOTIFY) ? 3 : 0;
    UINT format = DT_SINGLELINE | DT_VCENTER | ((style & SS_CENTER) ? DT_CENTER : 0) |
                  ((style & 0x8000) ? DT_PATH_ELLIPSIS : DT_WORD_ELLIPSIS);
    ::DrawTextA(dc, m_text, -1, &text, format);
    if (oldFont)
        ::SelectObject(dc, oldFont);
}

LRESULT CSkinStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        Paint(reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_PAINT:
        SkinValidatePaint(m_hWnd);
        return 0;
    case WM_ENABLE:
        m_bEnabled = wParam == 1 ? 1 : 0;
        Repaint();
        break;
    case WM_SETTEXT: {
        const char* text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        if (m_text != text) {
            m_text = text;
            Repaint();
        }
        return 1;
    }
    case WM_GETTEXT: {
        // A size of 0 has to leave here, since wParam - 1 below would wrap round to a huge count.
        if (wParam == 0 || !lParam)
            return 0;
        // One byte is kept for the terminator: "Label" into a buffer of 4 copies "Lab" and returns
        // 3.
        size_t count = std::min<size_t>(static_cast<size_t>(m_text.GetLength()), wParam - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), static_cast<const char*>(m_text), count);
        reinterpret_cast<char*>(lParam)[count] = 0;
        return static_cast<LRESULT>(count);
    }
    case WM_MOUSEMOVE:
        if (!m_bHover) {
            // A leave request is good for one WM_MOUSELEAVE, so each entry makes a new one. If it
            // fails the hover state stays off, as nothing would end it.
            TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, m_hWnd, 0};
            if (::TrackMouseEvent(&track)) {
                ::SetTimer(m_hWnd, HoverTimer, 50, nullptr);
                m_bHover = 1;
                Repaint();
            }
        }
        break;
    case WM_TIMER:
        if (wParam == HoverTimer) {
            Repaint();
            return 0;
        }
        break;
    case WM_MOUSELEAVE:
        ::KillTimer(m_hWnd, HoverTimer);
        m_bHover = 0;
        Repaint();
        return 0;
    // Taking the focus on a click lets the space key reach WM_KEYDOWN below.
    case WM_LBUTTONDOWN:
        ::SetFocus(m_hWnd);
        break;
    case WM_SETFOCUS:
        return 0;
    case WM_RBUTTONDOWN:
        NotifyParent();
        break;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE)
            NotifyParent();
        break;
    default:
        break;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}
