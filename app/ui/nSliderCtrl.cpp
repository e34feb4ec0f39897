/*
 * Replaces a trackbar's drawing and mouse handling while the base control keeps the range,
 * position and selection. Paint draws those values into the back buffer; Refresh then invalidates
 * with erasing, and WM_ERASEBKGND copies the buffer to the screen. Mouse input goes through
 * PositionFromPoint to TBM_SETPOS, which comes back through WindowProc like a position set by the
 * program. Renew has to run before Paint, since it creates the buffer and reads the style flags.
 */
#include "nSliderCtrl.h"

#include "SkinMessages.h"
#include "nRect.h"

#include <cmath>

IMPLEMENT_DYNAMIC(nSliderCtrl, CSliderCtrl)

void nSliderCtrl::PreSubclassWindow()
{
    CSliderCtrl::PreSubclassWindow();
    Renew();
    Paint();
}

// Runs when the control is attached and at each WM_SIZE, so a style or parent font changed in
// between shows only after the next resize. If the parent names no font, none is selected into the
// buffer.
void nSliderCtrl::Renew()
{
    DWORD style = GetStyle();
    m_bHorizontal = (style & TBS_VERT) ? 0 : 1;
    m_bSelection = (style & TBS_ENABLESELRANGE) ? 1 : 0;
    m_back.Create(m_hWnd);
    if (HWND parent = ::GetParent(m_hWnd))
        if (HFONT font = reinterpret_cast<HFONT>(::SendMessageA(parent, WM_GETFONT, 0, 0)))
            m_back.SelectObject(font);
}

int nSliderCtrl::ThumbExtent() const
{
    nRect client;
    client.Set(m_hWnd, 0);
    if (m_bHorizontal)
        return m_nThumbWidth;
    return m_nThumbHeight < 0 ? client.Height() : m_nThumbHeight;
}

void nSliderCtrl::SetThumbSize(int width, int height)
{
    m_nThumbWidth = width;
    m_nThumbHeight = height;
}

// Measures from half a thumb inside the track, so that the pointer holds the thumb's middle, and
// clamps to the range at both ends. With a client 104 wide, a thumb of 4 and the range 0..50, x =
// 52 gives 50 of 100 pixels and so the value 25. A vertical slider counts from the bottom.
int nSliderCtrl::PositionFromPoint(POINT point)
{
    nRect client;
    client.Set(m_hWnd, 0);
    const int low = GetRangeMin(), high = GetRangeMax(), thumb = ThumbExtent();
    const int length = m_bHorizontal ? client.right - thumb - client.left : client.bottom - thumb - client.top;
    // A track of no length has one place: the minimum.
    if (length <= 0)
        return low;
    const int o = (m_bHorizontal ? point.x : point.y) - thumb / 2;
    if (m_bHorizontal) {
        if (o < 0)
            return low;
        if (o > length)
            return high;
        return low + static_cast<int>(std::floor(static_cast<double>(o) / length * (high - low)));
    }
    if (o > length)
        return low;
    if (o < 0)
        return high;
    return low + static_cast<int>(std::floor(static_cast<double>(length - o) / length * (high - low)));
}

// The reverse of PositionFromPoint for a horizontal slider: value 25 of 0..50 in a client 104 wide
// with a thumb of 4 gives 100 * 25 / 50 + 2 = 52. The vertical case spreads the values over the
// whole height: value 10 of 0..50 at height 100 gives 80. An empty range gives 0 instead of
// dividing by zero.
int nSliderCtrl::ThumbCentre(int value) const
{
    nRect client;
    client.Set(m_hWnd, 0);
    const int low = GetRangeMin(), span = GetRangeMax() - low;
    if (span <= 0)
        return 0;
    if (m_bHorizontal)
        return (client.Width() - m_nThumbWidth) * (value - low) / span + m_nThumbWidth / 2;
    return (span - (value - low)) * client.Height() / span;
}

void nSliderCtrl::Paint()
{
    HDC dc = m_back.GetDC();
    if (!dc)
        return;
    nRect client;
    client.Set(m_hWnd, 0);
    DrawBackground(dc, client);
    const int low = GetRangeMin(), span = GetRangeMax() - low;
    if (span > 0) {
        const int centre = ThumbCentre(GetPos());
        const int thumb = ThumbExtent();
        RECT thumbRect = m_bHorizontal ? RECT{centre - m_nThumbWidth / 2, 0, centre + m_nThumbWidth / 2, client.bottom}
                                       : RECT{0, centre - thumb / 2, client.right, centre + thumb / 2};
        if (m_bSelection) {
            int start = ThumbCentre(static_cast<int>(SendMessage(TBM_GETSELSTART)));
            int end = ThumbCentre(static_cast<int>(SendMessage(TBM_GETSELEND)));
            // Larger values lie higher on a vertical slider, so start and end come out reversed
            // and are put in order.
            RECT selection = m_bHorizontal ? RECT{start, 0, end, client.bottom}
                                           : RECT{0, std::min(start, end), client.right, std::max(start, end)};
            DrawTrack(dc, selection);
        } else {
            // The filled part runs from the minimum's end: the left, or the
            // bottom of a vertical slider.
            RECT track =
                m_bHorizontal ? RECT{0, 0, centre, client.bottom} : RECT{0, centre, client.right, client.bottom};
            DrawTrack(dc, track);
        }
        DrawThumb(dc, thumbRect);
    }
    CString text;
    GetWindowText(text);
    if (!text.IsEmpty()) {
        ::SetBkMode(dc, TRANSPARENT);
        RECT area = client;
        ::DrawTextA(dc, text, -1, &area, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
}

void nSliderCtrl::DrawBackground(HDC dc, const RECT& rect)
{
    ::FillRect(dc, &rect, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
}

void nSliderCtrl::DrawTrack(HDC dc, const RECT& rect)
{
    HBRUSH brush = ::CreateSolidBrush(0xFA9696);
    ::FillRect(dc, &rect, brush);
    ::DeleteObject(brush);
}

void nSliderCtrl::DrawThumb(HDC dc, const RECT& rect)
{
    HBRUSH brush = ::CreateSolidBrush(0x96FA96);
    ::FillRect(dc, &rect, brush);
    ::DeleteObject(brush);
}

void nSliderCtrl::Refresh()
{
    Paint();
    Invalidate(TRUE);
}

void nSliderCtrl::SetFromMouse(POINT point)
{
    int value = PositionFromPoint(point);
    // The position is stored before the parent is told, so a handler that reads it gets the new
    // value; an unchanged value sends nothing.
    if (value != GetPos()) {
        SendMessage(TBM_SETPOS, TRUE, value);
        ::SendMessageA(::GetParent(m_hWnd), WM_HSCROLL, 0, reinterpret_cast<LPARAM>(m_hWnd));
    }
    Refresh();
}

LRESULT nSliderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Signed, because captured mouse moves can lie left of or above the client area: a low word of
    // 0xFFFB is -5, not 65531.
    const POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
    case WM_ERASEBKGND:
        m_back.CopyTo(reinterpret_cast<HDC>(wParam), m_hWnd);
        return 1;
    case WM_PAINT:
        SkinValidatePaint(m_hWnd);
        return 0;
    case WM_LBUTTONDOWN:
        m_bDragging = 1;
        ::SetCapture(m_hWnd);
        ::SetFocus(m_hWnd);
        SetFromMouse(point);
        return 0;
    case WM_MOUSEMOVE:
        if (m_bDragging)
            SetFromMouse(point);
        return 0;
    case WM_LBUTTONUP:
        if (m_bDragging) {
            m_bDragging = 0;
            if (::GetCapture() == m_hWnd)
                ::ReleaseCapture();
        }
        return 0;
    case WM_SETCURSOR: {
        HCURSOR cursor = ::LoadCursorA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(313));
        ::SetCursor(cursor ? cursor : ::LoadCursorA(nullptr, IDC_ARROW));
        return 1;
    }
    case WM_SIZE: {
        LRESULT result = CSliderCtrl::WindowProc(message, wParam, lParam);
        Renew();
        Refresh();
        return result;
    }
    // The base class acts first, so that Paint reads the new state.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case TBM_SETPOS:
    case TBM_SETSELSTART:
    case TBM_SETSELEND:
    case TBM_SETRANGE:
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
    case WM_KEYDOWN:
    case WM_MOUSEWHEEL: {
        LRESULT result = CSliderCtrl::WindowProc(message, wParam, lParam);
        Refresh();
        return result;
    }
    default:
        break;
    }
    return CSliderCtrl::WindowProc(message, wParam, lParam);
}
