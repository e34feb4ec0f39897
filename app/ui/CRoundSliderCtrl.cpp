/*
 * Runs the knob from one WindowProc: mouse points go through SetValueFromPoint and keys through
 * StepKey, and both store the position in the underlying trackbar with TBM_SETPOS, so GetPos stays
 * the one source of the value. Paint works back from that position to the angle of the dot and
 * records the dot's place, which a later press tests when only the dot may be grabbed. Layout
 * supplies the centre both directions rely on and runs on attaching and on WM_SIZE. Press, moves
 * and release share m_bDragging and m_bTurned, which tell a turn from a plain click.
 */
#include "CRoundSliderCtrl.h"

#include "CSkinImageSet.h"
#include "CSkinMemDC.h"
#include "HsvColor.h"
#include "SkinMessages.h"
#include "nRect.h"

#include <cmath>
#include <cstdio>

IMPLEMENT_DYNAMIC(CRoundSliderCtrl, CSliderCtrl)

namespace {

const double Pi = 3.14159265358979323846;

// A ring lit from the upper left: each pixel mixes the two colours by its
// angle around the centre.
void ShadedRing(HDC dc, int cx, int cy, int radius, COLORREF light, COLORREF dark)
{
    if (radius <= 0)
        return;
    auto plot = [&](int dx, int dy) {
        double phi = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
        // -2.356 is -135 degrees, the upper left with y growing downwards. There a is 0 and t is
        // 1, the pure light colour; at the lower right the cosine is -1 and t is 0, the pure dark
        // one.
        double a = -2.356 - phi;
        while (a < -Pi)
            a += 2 * Pi;
        while (a > Pi)
            a -= 2 * Pi;
        double t = (std::cos(a) + 1) / 2;
        auto mix = [t](int l, int d) { return static_cast<int>(t * l + (1 - t) * d); };
        ::SetPixel(dc, cx + dx, cy + dy,
                   RGB(mix(GetRValue(light), GetRValue(dark)), mix(GetGValue(light), GetGValue(dark)),
                       mix(GetBValue(light), GetBValue(dark))));
    };
    // Midpoint circle, all eight octants.
    int x = radius, y = 0, error = 1 - radius;
    // One octant is walked and mirrored. The sign of error tells whether the next point keeps its
    // x or moves one pixel inwards: radius 3 gives (3,0), (3,1) and (2,2), then x falls below y
    // and the loop ends.
    while (x >= y) {
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                plot(sx * x, sy * y);
                plot(sx * y, sy * x);
            }
        ++y;
        if (error < 0) {
            error += 2 * y + 1;
        } else {
            --x;
            error += 2 * (y - x) + 1;
        }
    }
}

}  // namespace

CRoundSliderCtrl::CRoundSliderCtrl()
    : m_textFormat("%ld\xB0"), m_textColor(::GetSysColor(COLOR_WINDOWTEXT)), m_faceColor(::GetSysColor(COLOR_BTNFACE))
{
    // The GUI font is only the starting point: the font setters each change one field of m_logFont
    // and build the font anew from the whole structure.
    HGDIOBJ gui = ::GetStockObject(DEFAULT_GUI_FONT);
    if (gui)
        ::GetObjectA(gui, sizeof m_logFont, &m_logFont);
}

CRoundSliderCtrl::~CRoundSliderCtrl() = default;

void CRoundSliderCtrl::PostNcDestroy()
{
    CSliderCtrl::PostNcDestroy();
    // Must stay the last step, as no member may be touched afterwards. The flag may be set only
    // for a knob made with new.
    if (m_bAutoDelete)
        delete this;
}

void CRoundSliderCtrl::PreSubclassWindow()
{
    CSliderCtrl::PreSubclassWindow();
    // With 0 to 359 and the full circle as angle range, one value is one degree. This runs on
    // attaching, so a range of the caller's own has to be set after that.
    SetRange(0, 359, FALSE);
    SetLineSize(1);
    SetPageSize(10);
    RebuildFont();
    Layout();
}

void CRoundSliderCtrl::Layout()
{
    nRect client;
    client.Set(m_hWnd, 0);
    // The shorter side decides, so the circle sits at the top left of an oblong window. A 64 x 48
    // client area gives side 48, centre (24, 24) and, with the default dot radius of 7, a knob
    // radius of 24 - 7 - 1 = 16. The knob radius is worked out anew here, replacing one given
    // through SetKnobRadius.
    const int side = std::min(client.Width(), client.Height());
    m_nCentreX = (client.left + side) / 2;
    m_nCentreY = (client.top + side) / 2;
    m_nKnobRadius = side / 2 - m_nDotRadius - 1;
    if (!m_bAngleRangeSet)
        m_nAngleRange = 360;
    // The system owns the region once it is the window's.
    ::SetWindowRgn(m_hWnd, ::CreateEllipticRgn(0, 0, side, side), FALSE);
}

void CRoundSliderCtrl::SetAngleRange(int degrees)
{
    m_nAngleRange = degrees;
    m_bAngleRangeSet = true;
}

bool CRoundSliderCtrl::SetImageSet(CSkinImageSet* images)
{
    m_pImages = images;
    // Set for a null image set too; Paint also tests the pointer and then falls back to the shaded
    // knob. The set is not owned and has to outlive its use here.
    m_bBitmapMode = 1;
    SIZE size = images ? images->GetImageSize(SKIN_NORMAL) : SIZE{0, 0};
    // The window takes the size of the NORMAL picture. A changed size brings WM_SIZE, and with it
    // a new Layout.
    if (size.cx > 0 && size.cy > 0 && GetSafeHwnd()) {
        nRect place;
        place.Set(m_hWnd, 1);
        ::MoveWindow(m_hWnd, place.left, place.top, size.cx, size.cy, FALSE);
    }
    return true;
}

void CRoundSliderCtrl::SetTextFormat(const char* format)
{
    m_textFormat = format ? format : "";
}

void CRoundSliderCtrl::SetDotRadius(int radius)
{
    // Layout subtracts this radius from the knob's, so the face follows a new value only at the
    // next layout, the dot at the next paint.
    m_nDotRadius = radius;
}

void CRoundSliderCtrl::SetZeroAngle(int degrees)
{
    m_nZeroAngle = degrees;
}

void CRoundSliderCtrl::SetInverted(bool inverted)
{
    m_bInverted = inverted ? 1 : 0;
}

void CRoundSliderCtrl::SetDotInside(bool inside)
{
    m_bDotInside = inside ? 1 : 0;
}

void CRoundSliderCtrl::SetFaceColor(COLORREF color)
{
    m_faceColor = color;
}

void CRoundSliderCtrl::SetSecondColor(COLORREF color)
{
    m_secondColor = color;
}

void CRoundSliderCtrl::SetTextColor(COLORREF color)
{
    m_textColor = color;
}

void CRoundSliderCtrl::SetFontWeight(int weight)
{
    m_logFont.lfWeight = weight;
    RebuildFont();
}

void CRoundSliderCtrl::SetFontUnderline(bool underline)
{
    m_logFont.lfUnderline = underline ? 1 : 0;
    RebuildFont();
}

void CRoundSliderCtrl::SetFontItalic(bool italic)
{
    m_logFont.lfItalic = italic ? 1 : 0;
    RebuildFont();
}

void CRoundSliderCtrl::SetFontHeight(int height)
{
    m_logFont.lfHeight = -height;
    RebuildFont();
}

void CRoundSliderCtrl::SetFontFaceName(const char* face)
{
    // Copies at most LF_FACESIZE - 1 characters and always ends the name with a zero; null becomes
    // the empty name.
    lstrcpynA(m_logFont.lfFaceName, face ? face : "", LF_FACESIZE);
    RebuildFont();
}

void CRoundSliderCtrl::RebuildFont()
{
    // The old font has to go before the same CFont object takes a new handle.
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&m_logFont);
}

CString CRoundSliderCtrl::GetValueText() const
{
    if (m_textFormat.IsEmpty())
        return CString();
    char text[64];
    // The format has to take exactly one long, as "%ld" does. Longer text is cut to 63 characters,
    // and an empty format yields no text at all.
    std::snprintf(text, sizeof text, m_textFormat, static_cast<long>(GetPos()));
    return CString(text);
}

bool CRoundSliderCtrl::SetValueFromPoint(POINT point)
{
    const int low = GetRangeMin(), high = GetRangeMax(), span = high + 1 - low;
    int value;
    if (m_nAngleDrag == 0) {
        // Measured from the start of the drag, not from the last move, so rounding does not add
        // up. With 0 to 359, 50 pixels upwards add 50 * 360 / 200 = 90.
        value = m_nDragStartValue + (m_dragStart.y - point.y) * span / 200;
        value = std::max(low, std::min(value, high + 1));
    } else {
        int dx = point.x - m_nCentreX, dy = point.y - m_nCentreY;
        // Mirrors the point left to right, the counterpart of 360 - theta in Paint; both sides
        // must change together.
        if (m_bInverted)
            dx = -dx;
        // Degrees clockwise from the top: (10, -10) from the centre gives 90 - 45 = 45, (10, 0)
        // gives 90 and (-10, 0) gives 90 + 180 = 270. Straight above or below is handled apart, as
        // the division by dx would fail.
        double angle;
        if (dx == 0)
            angle = dy >= 0 ? 180.0 : 0.0;
        else
            angle = 90.0 - std::atan(-static_cast<double>(dy) / dx) * 57.29577951308232 + (dx < 0 ? 180.0 : 0.0);
        angle -= m_nZeroAngle;
        angle = std::fmod(angle, 360.0);
        if (angle < 0)
            angle += 360.0;
        // An angle range below 360 leaves a gap that is split between the two ends. With range 270
        // and values 0 to 99, 135 degrees gives 100 * 135 / 270 = 50, angles above 270 up to 315
        // give the maximum and those beyond 315 the minimum.
        const double range = m_nAngleRange;
        // No angle range: the whole circle is the minimum.
        if (range <= 0)
            value = low;
        else if (angle <= range)
            value = low + static_cast<int>(std::floor(span * angle / range));
        else if (angle <= range + (360.0 - range) / 2)
            value = high + 1;
        else
            value = low;
    }
    if (value == GetPos())
        return false;
    // value may be high + 1, which the trackbar limits to its maximum. Comparing the position
    // before and after keeps a knob already at its end from reporting a change.
    int before = GetPos();
    SendMessage(TBM_SETPOS, TRUE, value);
    return GetPos() != before;
}

// The position is read when the message is posted, so it has to be stored first. Only its low 16
// bits fit into the high word.
void CRoundSliderCtrl::NotifyParent(int code)
{
    ::PostMessageA(::GetParent(m_hWnd), WM_HSCROLL, MAKEWPARAM(code, GetPos()), reinterpret_cast<LPARAM>(m_hWnd));
}

void CRoundSliderCtrl::RepaintNow()
{
    Invalidate(FALSE);
    UpdateWindow();
}

void CRoundSliderCtrl::StepKey(UINT key)
{
    const int low = GetRangeMin(), high = GetRangeMax(), span = high + 1 - low;
    int value = GetPos(), code;
    switch (key) {
    case VK_PRIOR:
        value -= GetPageSize();
        code = TB_PAGEUP;
        break;
    case VK_NEXT:
        value += GetPageSize();
        code = TB_PAGEDOWN;
        break;
    case VK_LEFT:
    case VK_UP:
        value -= GetLineSize();
        code = TB_LINEUP;
        break;
    default:
        value += GetLineSize();
        code = TB_LINEDOWN;
        break;
    }
    // Wraps at both ends: with 0 to 359, page down from 355 gives 365 and then 5, and line up from
    // 0 gives 359. Without the test a span of 0 would loop for ever.
    if (span > 0) {
        while (value < low)
            value += span;
        while (value >= high + 1)
            value -= span;
    }
    SendMessage(TBM_SETPOS, TRUE, value);
    RepaintNow();
    NotifyParent(code);
}

LRESULT CRoundSliderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
    case WM_SIZE: {
        LRESULT result = CSliderCtrl::WindowProc(message, wParam, lParam);
        Layout();
        return result;
    }
    case WM_ERASEBKGND:
        // Paint covers the whole client area from a buffer; erasing first would only flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(m_hWnd, &paint);
        {
            // The inner scope ends the buffer's life while dc is still valid, before EndPaint
            // gives it back.
            CSkinMemDC buffer(dc);
            Paint(buffer.m_hDC);
        }
        ::EndPaint(m_hWnd, &paint);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        // ShowCursor counts its calls, so a second press within a drag must not hide the cursor
        // again: the release shows it only once.
        if (m_bDragging)
            return 0;
        if (m_bDotOnlyGrab) {
            // Measured against the dot's place as last painted.
            double distance = std::hypot(point.x - m_nDotX, point.y - m_nDotY);
            if (distance > m_nDotRadius)
                return 0;
        }
        m_bDragging = 1;
        m_bTurned = 0;
        m_dragStart = point;
        m_nDragStartValue = GetPos();
        ::SetCapture(m_hWnd);
        ::SetFocus(m_hWnd);
        ::GetCursorPos(&m_savedCursor);
        ::ShowCursor(FALSE);
        // An angle drag jumps to the pressed point at once. A vertical drag starts with a
        // difference of 0, so the press alone changes nothing.
        if (m_nAngleDrag && SetValueFromPoint(point)) {
            m_bTurned = 1;
            NotifyParent(TB_THUMBTRACK);
        }
        RepaintNow();
        return 0;
    }
    case WM_MOUSEMOVE:
        if (m_bDragging && SetValueFromPoint(point)) {
            m_bTurned = 1;
            NotifyParent(TB_THUMBTRACK);
            RepaintNow();
        }
        return 0;
    case WM_LBUTTONUP:
        if (!m_bDragging)
            return 0;
        // Cleared before the cursor is put back, so the mouse move that follows from the jump does
        // not turn the knob.
        m_bDragging = 0;
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        ::ShowCursor(TRUE);
        ::SetCursorPos(m_savedCursor.x, m_savedCursor.y);
        if (SetValueFromPoint(point)) {
            m_bTurned = 1;
            NotifyParent(TB_THUMBTRACK);
        }
        // m_bTurned stays set even if the drag ends on its starting value, so turning there and
        // back does not count as a click.
        if (m_bTurned)
            NotifyParent(TB_THUMBPOSITION);
        else if (m_nCommandId)
            ::SendMessageA(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(m_nCommandId, 0), 0);
        RepaintNow();
        return 0;
    case WM_CAPTURECHANGED:
        // The knob keeps its own capture; the trackbar would report the end
        // of a drag of its own here.
        return 0;
    case WM_MOUSEWHEEL: {
        // Unlike the other mouse messages, the wheel gives screen coordinates, which is what
        // WindowFromPoint needs.
        POINT screen = point;
        if (::WindowFromPoint(screen) != m_hWnd)
            return 0;
        LRESULT result = CSliderCtrl::WindowProc(message, wParam, lParam);
        RepaintNow();
        return result;
    }
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_PRIOR:
        case VK_NEXT:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            StepKey(static_cast<UINT>(wParam));
            return 0;
        // Home and End are swallowed here and on key up, so the trackbar does not jump to an end
        // of its range.
        case VK_HOME:
        case VK_END:
            return 0;
        default:
            break;
        }
        break;
    case WM_KEYUP:
        switch (wParam) {
        case VK_PRIOR:
        case VK_NEXT:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            NotifyParent(TB_ENDTRACK);
            return 0;
        case VK_HOME:
        case VK_END:
            return 0;
        default:
            break;
        }
        break;
    case TBM_SETPOS: {
        LRESULT result = CSliderCtrl::WindowProc(message, wParam, lParam);
        // Position changes from drags, keys and callers pass here. The whole knob is redrawn
        // whatever the redraw flag says, as both dot and text depend on the value.
        Invalidate(FALSE);
        return result;
    }
    case BM_GETCHECK:
        return m_bChecked;
    case BM_SETCHECK:
        // Only 1 counts as checked; the indeterminate state, 2, clears the check.
        m_bChecked = wParam == 1 ? 1 : 0;
        Invalidate(FALSE);
        return 0;
    case WM_RBUTTONDOWN:
        // This command carries the window's control id, not m_nCommandId, which belongs to the
        // left click.
        if (m_bRightClickToggles) {
            m_bChecked = m_bChecked ? 0 : 1;
            Invalidate(FALSE);
            ::SendMessageA(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(m_hWnd), 0), 0);
        }
        break;
    default:
        break;
    }
    return CSliderCtrl::WindowProc(message, wParam, lParam);
}

void CRoundSliderCtrl::PaintShaded(HDC dc, int width)
{
    nRect client;
    client.Set(m_hWnd, 0);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    const COLORREF light = ::GetSysColor(COLOR_3DHILIGHT), dark = ::GetSysColor(COLOR_3DSHADOW);
    ShadedRing(dc, m_nCentreX, m_nCentreY, width / 2 - 2, light, dark);
    ShadedRing(dc, m_nCentreX, m_nCentreY, width / 2 - 3, light, dark);
    if (IsWindowEnabled()) {
        HBRUSH face = ::CreateSolidBrush(m_faceColor);
        HGDIOBJ oldBrush = ::SelectObject(dc, face);
        HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(NULL_PEN));
        const int r = m_nKnobRadius;
        ::Ellipse(dc, m_nCentreX - r, m_nCentreY - r, m_nCentreX + r + 1, m_nCentreY + r + 1);
        ::SelectObject(dc, oldPen);
        ::SelectObject(dc, oldBrush);
        ::DeleteObject(face);
    }
    // The two neighbouring rings have their colours swapped, which makes the edge of the face look
    // raised.
    ShadedRing(dc, m_nCentreX, m_nCentreY, m_nKnobRadius, dark, light);
    ShadedRing(dc, m_nCentreX, m_nCentreY, m_nKnobRadius + 1, light, dark);
}

void CRoundSliderCtrl::Paint(HDC dc)
{
    nRect client;
    client.Set(m_hWnd, 0);
    const int width = client.Width();
    const int low = GetRangeMin(), span = GetRangeMax() + 1 - low;
    // Multiplies before dividing to keep whole degrees. Value 25 of 0 to 99 with angle range 270
    // and zero angle 225 gives 67, then (67 + 360 + 225) % 360 = 292. An empty span counts as
    // angle 0 instead of dividing by zero.
    int theta = ((span > 0 ? (GetPos() - low) * m_nAngleRange / span : 0) + 360 + m_nZeroAngle) % 360;
    if (theta < 0)
        theta += 360;
    if (m_bInverted)
        theta = 360 - theta;
    const int ring = width / 2 - 2 - (m_bDotInside ? m_nDotRadius : 0);
    const double radians = theta * Pi / 180.0;
    // Angle 0 is at the top and grows clockwise, hence sine for x and a subtracted cosine for y.
    m_nDotX = m_nCentreX + static_cast<int>(std::lround(ring * std::sin(radians)));
    m_nDotY = m_nCentreY - static_cast<int>(std::lround(ring * std::cos(radians)));

    const bool enabled = IsWindowEnabled() != FALSE;
    if (m_bBitmapMode && m_pImages) {
        if (!::SendMessageA(::GetParent(m_hWnd), WM_SKIN_PAINTBKGND, (WPARAM)dc, (LPARAM)m_hWnd))
            ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
        RECT cell = client;
        m_pImages->DrawCell(dc, m_bChecked ? SKIN_NORMAL : SKIN_DOWN, cell, !enabled);
        const int radius = m_bDotInside ? m_nDotRadius * 4 / 5 : m_nDotRadius;
        // Taken after the face is drawn and before the dot, so the dot's colour derives from the
        // picture beneath it. Outside the clipping area GetPixel gives CLR_INVALID, and the face
        // colour steps in.
        COLORREF under = ::GetPixel(dc, m_nDotX, m_nDotY);
        HBRUSH dot = ::CreateSolidBrush(AdjustColorValue(under == CLR_INVALID ? m_faceColor : under, -50));
        HGDIOBJ oldBrush = ::SelectObject(dc, dot);
        HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(NULL_PEN));
        ::Ellipse(dc, m_nDotX - radius, m_nDotY - radius, m_nDotX + radius + 1, m_nDotY + radius + 1);
        ::SelectObject(dc, oldPen);
        ::SelectObject(dc, oldBrush);
        ::DeleteObject(dot);
        if (!m_bDotInside && ::GetFocus() == m_hWnd) {
            HPEN dotted = ::CreatePen(PS_DOT, 1, m_textColor);
            oldPen = ::SelectObject(dc, dotted);
            oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
            const int r = m_nDotRadius - 2;
            ::Ellipse(dc, m_nDotX - r, m_nDotY - r, m_nDotX + r + 1, m_nDotY + r + 1);
            ::SelectObject(dc, oldBrush);
            ::SelectObject(dc, oldPen);
            ::DeleteObject(dotted);
        }
    } else {
        PaintShaded(dc, width);
        ShadedRing(dc, m_nDotX, m_nDotY, m_nDotRadius, ::GetSysColor(COLOR_3DSHADOW), ::GetSysColor(COLOR_3DHILIGHT));
    }

    CString text = GetValueText();
    if (!text.IsEmpty()) {
        HGDIOBJ oldFont = m_font.GetSafeHandle() ? ::SelectObject(dc, m_font.GetSafeHandle()) : nullptr;
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, enabled ? m_textColor : ::GetSysColor(COLOR_GRAYTEXT));
        RECT area = client;
        ::DrawTextA(dc, text, -1, &area, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        // m_font must not stay selected in the DC, or RebuildFont could not delete it later.
        if (oldFont)
            ::SelectObject(dc, oldFont);
    }
}
