/*
 * Draws a colour ramp one pixel column at a time from a start colour, an end colour and a sorted
 * list of pegs. The setters change only this state and invalidate the window; the next paint
 * message then asks ColourAt for every column. Paint serves both the screen and a caller's own DC.
 */
#include "CGradientCtrl.h"

#include <algorithm>

const char* const CGradientCtrl::kWindowClass = "MFCGradientCtrl";

namespace {

const int kMarkerHeight = 6;

bool RegisterGradientClass()
{
    static bool registered = false;
    if (registered)
        return true;
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = CGradientCtrl::kWindowClass;
    // A class that is already registered counts as success, while a failure leaves the flag false
    // so that the next Create tries again.
    registered = ::RegisterClassA(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

BYTE Mix(BYTE a, BYTE b, float t)
{
    // The added 0.5 makes the cast round to the nearest level: from 255 to 0 at t = 0.5 the sum is
    // 127.5 + 0.5, giving 128.
    return static_cast<BYTE>(a + (b - a) * t + 0.5f);
}

}  // namespace

CGradientCtrl::~CGradientCtrl()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CGradientCtrl::Create(const RECT& rect, CWnd* parent, UINT id)
{
    if (!RegisterGradientClass())
        return FALSE;
    return CWnd::Create(kWindowClass, "", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void CGradientCtrl::SetStartPegColour(COLORREF colour)
{
    m_start = colour;
    Redraw();
}

void CGradientCtrl::SetEndPegColour(COLORREF colour)
{
    m_end = colour;
    Redraw();
}

int CGradientCtrl::AddPeg(COLORREF colour, float position)
{
    position = std::min(1.0f, std::max(0.0f, position));
    // ColourAt needs the pegs in ascending order. upper_bound puts a new peg behind those at the
    // same position, and a peg added in front of others later shifts their indices up by one.
    auto at = std::upper_bound(m_pegs.begin(), m_pegs.end(), position,
                               [](float p, const Peg& peg) { return p < peg.position; });
    at = m_pegs.insert(at, Peg{position, colour});
    Redraw();
    return static_cast<int>(at - m_pegs.begin());
}

void CGradientCtrl::SetInterpolationMethod(int method)
{
    m_nInterpolation = method;
    Redraw();
}

void CGradientCtrl::ShowPegs(bool top, bool bottom)
{
    m_bTopPegs = top;
    m_bBottomPegs = bottom;
    Redraw();
}

COLORREF CGradientCtrl::ColourAt(float position) const
{
    // The start and end colours act as pegs at 0 and 1 until the scan finds closer ones. With one
    // peg at 0.5, position 0.75 lies between that peg and the end colour, at t = 0.25 / 0.5 = 0.5.
    Peg left{0.0f, m_start}, right{1.0f, m_end};
    for (const Peg& peg : m_pegs) {
        if (peg.position <= position)
            left = peg;
        else {
            right = peg;
            break;
        }
    }
    // A peg at 1 asked for position 1 leaves both neighbours at 1, and the division below would be
    // by zero.
    if (m_nInterpolation != Linear || right.position <= left.position)
        return left.colour;
    float t = (position - left.position) / (right.position - left.position);
    t = std::min(1.0f, std::max(0.0f, t));
    return RGB(Mix(GetRValue(left.colour), GetRValue(right.colour), t),
               Mix(GetGValue(left.colour), GetGValue(right.colour), t),
               Mix(GetBValue(left.colour), GetBValue(right.colour), t));
}

void CGradientCtrl::Redraw()
{
    // The setters may run before Create. The check also matters because InvalidateRect with a null
    // window repaints every window on the desktop.
    if (GetSafeHwnd())
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CGradientCtrl::Paint(HDC dc)
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    ::FillRect(dc, &client, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    RECT ramp = client;
    if (m_bTopPegs)
        ramp.top += kMarkerHeight;
    if (m_bBottomPegs)
        ramp.bottom -= kMarkerHeight;
    const int width = ramp.right - ramp.left;
    if (width <= 0 || ramp.bottom <= ramp.top)
        return;
    for (int x = 0; x < width; ++x) {
        // The first column is the start colour, the last the end colour.
        float position = width > 1 ? static_cast<float>(x) / (width - 1) : 0.0f;
        HBRUSH brush = ::CreateSolidBrush(ColourAt(position));
        RECT column = {ramp.left + x, ramp.top, ramp.left + x + 1, ramp.bottom};
        ::FillRect(dc, &column, brush);
        ::DeleteObject(brush);
    }
    HBRUSH marker = ::CreateSolidBrush(RGB(0, 0, 0));
    HGDIOBJ old = ::SelectObject(dc, marker);
    for (const Peg& peg : m_pegs) {
        // Uses the same width - 1 scale as the columns, so a marker points at its peg's colour: in
        // a ramp 341 wide, a peg at 0.5 gets column 170.
        int x = ramp.left + static_cast<int>(peg.position * (width - 1) + 0.5f);
        if (m_bTopPegs) {
            POINT p[3] = {{x - 3, client.top}, {x + 3, client.top}, {x, ramp.top - 1}};
            ::Polygon(dc, p, 3);
        }
        if (m_bBottomPegs) {
            POINT p[3] = {{x - 3, client.bottom - 1}, {x + 3, client.bottom - 1}, {x, ramp.bottom}};
            ::Polygon(dc, p, 3);
        }
    }
    ::SelectObject(dc, old);
    ::DeleteObject(marker);
}

LRESULT CGradientCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        Paint(dc);
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // Paint fills the whole client area itself, so claiming the erase is done avoids a flash
        // of background.
        return 1;
    case WM_PRINTCLIENT:
        // Here the caller supplies the DC in wParam, so there is no BeginPaint and no update
        // region to validate.
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
