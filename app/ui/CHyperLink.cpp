/*
 * Turns a static control into a clickable link that opens its target through the shell. Attaching
 * the window prepares the fonts, size, cursor and tooltip; after that, mouse movement starts the
 * hover state and a timer ends it. The reflected parent messages supply the text colour and the
 * click. Colour, font and cursor settings are kept in members, so the setters check for a window
 * before touching it.
 */
#include "CHyperLink.h"

#include "nRect.h"

#include <shellapi.h>

namespace {

HINSTANCE ShellOpen(HWND owner, const char* verb, const char* target, const char* parameters, const char* folder,
                    int show)
{
    return ::ShellExecuteA(owner, verb, target, parameters, folder, show);
}

}  // namespace

// One pointer shared by all links, so replacing it changes how every link opens its target.
CHyperLink::OpenFunction CHyperLink::s_pfnOpen = &ShellOpen;

CHyperLink::CHyperLink() = default;

CHyperLink::~CHyperLink()
{
    // Only the copy made by LoadDefaultCursor is destroyed here; a cursor given to SetLinkCursor
    // stays the caller's.
    if (m_hCursor && m_bOwnsCursor)
        ::DestroyCursor(m_hCursor);
}

void CHyperLink::PreSubclassWindow()
{
    // Without SS_NOTIFY a static control sends no STN_CLICKED and lets mouse messages fall through
    // to its parent, so neither clicks nor hovering would work.
    ModifyStyle(0, SS_NOTIFY);
    CString text;
    GetWindowText(text);
    // Text and target stand in for each other: a missing target is taken from the text, and a
    // missing text shows the target.
    if (m_target.IsEmpty())
        m_target = text;
    if (text.IsEmpty())
        SetWindowText(m_target);

    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    if (!font)
        font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    if (!font)
        font = static_cast<HFONT>(::GetStockObject(ANSI_VAR_FONT));
    LOGFONTA description = {};
    ::GetObjectA(font, sizeof description, &description);
    // Any earlier font is released first, so that attaching again can create new ones.
    m_normalFont.DeleteObject();
    m_normalFont.CreateFontIndirect(&description);
    description.lfUnderline = TRUE;
    m_underlineFont.DeleteObject();
    m_underlineFont.CreateFontIndirect(&description);

    // Needs the underlined font made above, and comes before the tooltip so that its rectangle is
    // taken from the fitted control.
    FitToText();
    LoadDefaultCursor();
    // A mode set before attaching gives way to the default.
    m_nUnderline = 0;
    // The mode was set to 0 just above so that -1 counts as a change; otherwise SetUnderlineMode
    // could skip selecting the normal font.
    SetUnderlineMode(-1);

    if (!m_toolTip.GetSafeHwnd() && m_toolTip.Create(this)) {
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        m_toolTip.AddTool(this, m_target, &client, 1);
    }
    CStatic::PreSubclassWindow();
}

// Resizes the control to its window text, not its target, measured in the underlined font. The
// edge that stays fixed follows the static's alignment, so the text does not appear to move.
void CHyperLink::FitToText()
{
    if (!m_bAutoSize || !GetSafeHwnd())
        return;
    nRect window, client;
    window.Set(m_hWnd, 1);
    client.Set(m_hWnd, 0);
    CString text;
    GetWindowText(text);
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, m_underlineFont.GetSafeHandle());
    SIZE extent = {};
    ::GetTextExtentPoint32A(dc, text, text.GetLength(), &extent);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    // Adds the border, the difference between the window and client sizes, to the bare text
    // extent.
    extent.cx += window.Width() - client.Width();
    extent.cy += window.Height() - client.Height();
    const DWORD style = GetStyle();
    if (style & SS_CENTERIMAGE) {
        // Takes the surplus equally from top and bottom: a height of 40 with 16 needed gives 12,
        // leaving 16 around the same centre.
        int shrink = (window.Height() - extent.cy) / 2;
        window.top += shrink;
        window.bottom -= shrink;
    } else {
        window.bottom = window.top + extent.cy;
    }
    const DWORD align = style & SS_TYPEMASK;
    if (align == SS_CENTER) {
        int shrink = (window.Width() - extent.cx) / 2;
        window.left += shrink;
        window.right -= shrink;
    } else if (align == SS_RIGHT) {
        window.left = window.right - extent.cx;
    } else {
        window.right = window.left + extent.cx;
    }
    ::SetWindowPos(m_hWnd, nullptr, window.left, window.top, window.Width(), window.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void CHyperLink::LoadDefaultCursor()
{
    if (m_hCursor)
        return;
    char path[MAX_PATH + 16] = "";
    // A result of MAX_PATH or more means the path did not fit. The 16 spare bytes hold the 13
    // characters appended below and the terminator.
    UINT length = ::GetWindowsDirectoryA(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    lstrcatA(path, "\\winhlp32.exe");
    HMODULE module = ::LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return;
    // The loaded cursor belongs to the module, which is freed below, so a copy of its own is kept.
    if (HCURSOR cursor = ::LoadCursorA(module, MAKEINTRESOURCEA(106)))
        m_hCursor = static_cast<HCURSOR>(::CopyImage(cursor, IMAGE_CURSOR, 0, 0, 0));
    m_bOwnsCursor = m_hCursor != nullptr;
    ::FreeLibrary(module);
}

// Sends the font without asking for a redraw; the callers invalidate the control themselves.
void CHyperLink::UseFont(bool underlined)
{
    CFont& font = underlined ? m_underlineFont : m_normalFont;
    if (GetSafeHwnd() && font.GetSafeHandle())
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font.GetSafeHandle()), FALSE);
}

HFONT CHyperLink::GetCurrentFont() const
{
    return GetSafeHwnd() ? reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)) : nullptr;
}

COLORREF CHyperLink::GetTextColour() const
{
    // Hovering takes precedence over visited, and visited over the plain link colour.
    return m_bOver ? m_hoverColour : (m_bVisited ? m_visitedColour : m_linkColour);
}

void CHyperLink::SetTarget(const char* target)
{
    m_target = target ? target : "";
    if (GetSafeHwnd()) {
        FitToText();
        if (m_toolTip.GetSafeHwnd())
            m_toolTip.UpdateTipText(m_target, this, 1);
    }
}

void CHyperLink::SetLinkColours(COLORREF link, COLORREF visited, COLORREF hover)
{
    m_linkColour = link;
    m_visitedColour = visited;
    // A hover colour of -1 picks the system highlight colour, read once now; a later change of
    // system colours is not followed.
    m_hoverColour = hover == static_cast<COLORREF>(-1) ? ::GetSysColor(COLOR_HIGHLIGHT) : hover;
    if (GetSafeHwnd())
        Invalidate();
}

void CHyperLink::SetVisited(bool visited)
{
    m_bVisited = visited ? 1 : 0;
    if (GetSafeHwnd())
        Invalidate();
}

void CHyperLink::SetLinkCursor(HCURSOR cursor)
{
    if (m_hCursor && m_bOwnsCursor)
        ::DestroyCursor(m_hCursor);
    // Set even when null, because LoadDefaultCursor returns at once while a cursor is present.
    m_hCursor = cursor;
    m_bOwnsCursor = false;
    if (!cursor)
        LoadDefaultCursor();
}

// Mode 1 underlines all the time, -1 only while the pointer is over the link, and other values not
// at all. With no window the mode is merely stored, and attaching resets it to -1.
void CHyperLink::SetUnderlineMode(int mode)
{
    if (mode != m_nUnderline && GetSafeHwnd()) {
        UseFont(mode == 1);
        Invalidate();
    }
    m_nUnderline = mode;
}

void CHyperLink::SetAutoSize(bool autoSize)
{
    m_bAutoSize = autoSize ? 1 : 0;
    if (GetSafeHwnd())
        FitToText();
}

BOOL CHyperLink::DestroyWindow()
{
    if (GetSafeHwnd())
        KillTimer(m_nTimer);
    return CStatic::DestroyWindow();
}

BOOL CHyperLink::PreTranslateMessage(MSG* msg)
{
    // The tooltip sees the control's mouse messages only through this relay.
    if (m_toolTip.GetSafeHwnd())
        m_toolTip.RelayEvent(msg);
    return CStatic::PreTranslateMessage(msg);
}

void CHyperLink::Open()
{
    m_bOver = 0;
    HINSTANCE result = s_pfnOpen(nullptr, "open", m_target, nullptr, nullptr, SW_SHOW);
    // ShellExecute reports success with a value above 32; smaller values are error codes. Both
    // branches repaint, which also removes the hover colour cleared above.
    if (reinterpret_cast<INT_PTR>(result) > 32) {
        SetVisited(true);
    } else {
        ::MessageBeep(MB_ICONEXCLAMATION);
        Invalidate();
    }
}

BOOL CHyperLink::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_CTLCOLORSTATIC) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(dc, GetTextColour());
        ::SetBkMode(dc, TRANSPARENT);
        // The hollow brush keeps the static from filling its background, so the transparent text
        // lies on what WM_ERASEBKGND painted.
        if (result)
            *result = reinterpret_cast<LRESULT>(::GetStockObject(HOLLOW_BRUSH));
        return TRUE;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == STN_CLICKED) {
        Open();
        if (result)
            *result = 0;
        return TRUE;
    }
    return CStatic::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CHyperLink::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: {
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        ::FillRect(reinterpret_cast<HDC>(wParam), &client, ::GetSysColorBrush(COLOR_3DFACE));
        return 1;
    }
    case WM_SETCURSOR:
        if (m_hCursor) {
            ::SetCursor(m_hCursor);
            return TRUE;
        }
        return FALSE;
    case WM_MOUSEMOVE:
        // Acts only on entry, so further moves neither repaint nor restart the timer.
        if (!m_bOver) {
            m_bOver = 1;
            if (m_nUnderline == -1)
                UseFont(true);
            Invalidate();
            SetTimer(m_nTimer, 100, nullptr);
        }
        break;
    // Polls every 100 ms for the pointer having left. PtInRect excludes the right and bottom
    // edges: in a client area 80 wide, x = 79 is inside and x = 80 ends the hover.
    case WM_TIMER:
        if (wParam == m_nTimer) {
            POINT cursor;
            ::GetCursorPos(&cursor);
            ::ScreenToClient(m_hWnd, &cursor);
            RECT client;
            ::GetClientRect(m_hWnd, &client);
            if (!::PtInRect(&client, cursor)) {
                m_bOver = 0;
                KillTimer(m_nTimer);
                if (m_nUnderline != 1)
                    UseFont(false);
                client.bottom += 10;
                InvalidateRect(&client);
            }
        }
        break;
    default:
        break;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}
