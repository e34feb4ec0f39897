/*
 * Draws and runs one scroll bar. Painting, hit tests, repeat stops and drag distances all use the
 * same layout calculation, so what is shown and what reacts to the mouse agree. A press or drag
 * only sends a scroll message to the parent; the stored position changes when SBM_SETSCROLLINFO
 * comes back, so without that answer the thumb returns to its old place after a drag. During a
 * drag m_nTrackPos stands in for the stored position, and -1 means there is none. SetBitmap has to
 * come before painting, since it supplies the cell sizes.
 */
#include "CSkinScrollBar.h"

#include <algorithm>

namespace {
// Timer ids, not times: the delays of 500 and 100 ms stand in the SetTimer calls.
const UINT_PTR FirstDelay = 200, RepeatTick = 100;
}

// The thumb gets the page's share of the track, and the track left over is spread across the
// possible positions. With length 200, cell 16, range 0..99, page 10 and position 45, the track is
// 168, the thumb 10 * 168 / 100 = 16, the free track 152 and the offset 152 * 45 / 90 = 76.
CSkinScrollBar::Layout CSkinScrollBar::LayoutFor(int length, int cell, int minimum, int maximum, int page, int position)
{
    Layout layout = {length, cell, 0, 0};
    const int track = std::max(0, length - 2 * cell);
    const int range = maximum - minimum + 1;
    // An empty range gives the thumb its least length instead of a division.
    int thumb = range > 0 ? page * track / range : 0;
    // Six pixels hold the two 3-pixel ends that Paint copies; a shorter track gets no thumb at
    // all.
    thumb = std::max(thumb, 6);
    if (track < 6)
        thumb = 0;
    // Without room for a track the arrows share the bar: a length of 20 with cells of 16 gives two
    // arrows of 10.
    if (track == 0)
        layout.arrow = length / 2;
    // The number of steps above the minimum, 90 for 0..99 with page 10. At position 90 the offset
    // equals the free track and the thumb touches the second arrow; the clamp below keeps
    // positions outside the range from pushing it over an arrow.
    const int steps = maximum - minimum - page + 1;
    int free = track - thumb;
    if (steps > 0) {
        layout.offset = free * std::clamp(position - minimum, 0, steps) / steps;
    } else {
        // The page covers the range: a thumb of no length in the middle.
        free = track;
        // With no thumb to hit, no drag can start, and the two halves of the track page up and
        // down.
        thumb = 0;
        layout.offset = free / 2;
    }
    layout.thumb = thumb;
    return layout;
}

// Each test checks only an upper bound because the earlier ones have ruled out what lies before
// it, so the tests must stay in the order of the parts. A thumb of length 0 is never returned.
int CSkinScrollBar::HitTestAlong(const Layout& layout, int along)
{
    if (along < 0 || along >= layout.length)
        return PartNone;
    if (along < layout.arrow)
        return PartFirstArrow;
    if (along < layout.arrow + layout.offset)
        return PartPageUp;
    if (along < layout.arrow + layout.offset + layout.thumb)
        return PartThumb;
    if (along < layout.length - layout.arrow)
        return PartPageDown;
    return PartSecondArrow;
}

bool CSkinScrollBar::IsVertical() const
{
    return (GetStyle() & SBS_VERT) != 0;
}

CSkinScrollBar::Layout CSkinScrollBar::CurrentLayout() const
{
    // A dragged position wins over the stored one, so the thumb follows the mouse even if the
    // parent does not update the bar during the drag.
    int position = m_nTrackPos >= 0 ? m_nTrackPos : m_cache.nPos;
    return LayoutFor(m_nLength, m_nCell, m_cache.nMin, m_cache.nMax, static_cast<int>(m_cache.nPage), position);
}

int CSkinScrollBar::HitTest(POINT point) const
{
    return HitTestAlong(CurrentLayout(), Along(point));
}

// Sets the bar's thickness to one cell and keeps its place and length. Before the window exists
// only the sizes are stored. A null or unreadable bitmap leaves the old sizes in force.
void CSkinScrollBar::SetBitmap(HBITMAP bitmap)
{
    m_hBitmap = bitmap;
    BITMAP info = {};
    if (!bitmap || !::GetObjectA(bitmap, sizeof info, &info))
        return;
    m_nCell = info.bmWidth / 9;
    m_nRowHeight = info.bmHeight / 3;
    if (!GetSafeHwnd())
        return;
    RECT place;
    ::GetWindowRect(m_hWnd, &place);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(m_hWnd), reinterpret_cast<POINT*>(&place), 2);
    if (IsVertical())
        ::MoveWindow(m_hWnd, place.left, place.top, m_nCell, place.bottom - place.top, TRUE);
    else
        ::MoveWindow(m_hWnd, place.left, place.top, place.right - place.left, m_nCell, TRUE);
}

// Sends instead of posting, so a parent that answers at once has updated m_cache before this
// returns. The position travels in the high word, 16 bits; during a drag the full value can be
// read with SBM_GETSCROLLINFO and SIF_TRACKPOS.
void CSkinScrollBar::Notify(int code, int position)
{
    ::SendMessageA(::GetParent(m_hWnd), IsVertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, position),
                   reinterpret_cast<LPARAM>(m_hWnd));
}

void CSkinScrollBar::DrawCell(HDC dc, HDC cells, int column, int row, const RECT& place, bool stretch)
{
    const int width = place.right - place.left, height = place.bottom - place.top;
    if (width <= 0 || height <= 0)
        return;
    const int x = column * m_nCell, y = row * m_nRowHeight;
    // Arrows are stretched because on a very short bar they are less than a cell long.
    if (stretch) {
        ::StretchBlt(dc, place.left, place.top, width, height, cells, x, y, m_nCell, m_nRowHeight, SRCCOPY);
        return;
    }
    // Tiled along the bar from the cell's middle.
    for (int top = place.top; top < place.bottom; top += m_nRowHeight)
        for (int left = place.left; left < place.right; left += m_nCell)
            ::BitBlt(dc, left, top, std::min<int>(m_nCell, place.right - left),
                     std::min<int>(m_nRowHeight, place.bottom - top), cells, x, y, SRCCOPY);
}

void CSkinScrollBar::Paint(HDC dc)
{
    if (!m_hBitmap || m_nCell <= 0)
        return;
    HDC cells = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(cells, m_hBitmap);
    const bool vertical = IsVertical();
    // The horizontal columns repeat the vertical order four cells further right, so base + 2 is
    // the thumb for both.
    const int base = vertical ? 0 : 4;
    const Layout layout = CurrentLayout();
    auto span = [&](int from, int to) { return vertical ? RECT{0, from, m_nCell, to} : RECT{from, 0, to, m_nCell}; };
    // An arrow looks pressed only while the pointer is on it; m_bPressedLeft lifts it when the
    // pointer slides off, though the press itself goes on.
    auto row = [&](int part) {
        if (part == PartThumb && m_bDragging)
            return 2;
        if (part == m_nPressedPart && !m_bPressedLeft && (part == PartFirstArrow || part == PartSecondArrow))
            return 2;
        return part == m_nHoverPart ? 1 : 0;
    };
    const int thumbStart = layout.arrow + layout.offset, thumbEnd = thumbStart + layout.thumb;
    DrawCell(dc, cells, base + 0, row(PartFirstArrow), span(0, layout.arrow), true);
    DrawCell(dc, cells, base + 1, row(PartSecondArrow), span(layout.length - layout.arrow, layout.length), true);
    DrawCell(dc, cells, base + 3, 0, span(layout.arrow, thumbStart), false);
    DrawCell(dc, cells, base + 3, 0, span(thumbEnd, layout.length - layout.arrow), false);
    if (layout.thumb > 0) {
        // Three slices: both ends from the cell's ends, the middle tiled.
        const int r = row(PartThumb), x = (base + 2) * m_nCell, y = r * m_nRowHeight,
                  end = std::min(3, layout.thumb / 2);
        RECT first = span(thumbStart, thumbStart + end), last = span(thumbEnd - end, thumbEnd);
        if (vertical) {
            ::BitBlt(dc, 0, first.top, m_nCell, end, cells, x, y, SRCCOPY);
            ::BitBlt(dc, 0, last.top, m_nCell, end, cells, x, y + m_nRowHeight - end, SRCCOPY);
            // Step and copied length leave out the cell's two 3-pixel ends: a 40-pixel thumb from
            // a 16-pixel cell has a middle of 34, filled by 10, 10, 10 and 4. The max keeps the
            // loop advancing for cells of 6 pixels or less.
            for (int top = first.bottom; top < last.top; top += std::max(1, m_nRowHeight - 6))
                ::BitBlt(dc, 0, top, m_nCell, std::min<int>(m_nRowHeight - 6, last.top - top), cells, x, y + 3,
                         SRCCOPY);
        } else {
            ::BitBlt(dc, first.left, 0, end, m_nCell, cells, x, y, SRCCOPY);
            ::BitBlt(dc, last.left, 0, end, m_nCell, cells, x + m_nCell - end, y, SRCCOPY);
            for (int left = first.right; left < last.left; left += std::max(1, m_nCell - 6))
                ::BitBlt(dc, left, 0, std::min<int>(m_nCell - 6, last.left - left), m_nCell, cells, x + 3, y, SRCCOPY);
        }
    }
    ::SelectObject(cells, old);
    ::DeleteDC(cells);
}

void CSkinScrollBar::StopTimers()
{
    KillTimer(FirstDelay);
    KillTimer(RepeatTick);
    m_bRepeating = 0;
}

// The first timer is killed when it fires, since timers recur, and starts the faster one. It sends
// nothing itself, so the first repeat comes about 600 ms after the press.
void CSkinScrollBar::OnTimerTick(UINT_PTR id)
{
    if (id == FirstDelay) {
        m_bRepeating = 1;
        KillTimer(FirstDelay);
        SetTimer(RepeatTick, 100, nullptr);
        return;
    }
    // While the pointer is off the pressed part the ticks are passed over but the timer keeps
    // running, so repeating resumes when the pointer returns.
    if (id != RepeatTick || m_nPressedPart == PartNone || m_bPressedLeft)
        return;
    const int highest = m_cache.nMax - static_cast<int>(m_cache.nPage) + 1;
    const Layout layout = CurrentLayout();
    POINT cursor;
    ::GetCursorPos(&cursor);
    ::ScreenToClient(m_hWnd, &cursor);
    const int along = Along(cursor), thumbStart = layout.arrow + layout.offset;
    bool stop = false;
    switch (m_nPressedPart) {
    case PartFirstArrow:
        stop = m_cache.nPos <= m_cache.nMin;
        break;
    case PartSecondArrow:
        stop = m_cache.nPos >= highest;
        break;
    // Paging ends once the thumb has reached the pointer. The layout is worked out anew each tick,
    // so this relies on the parent having stored the new position.
    case PartPageUp:
        stop = along >= thumbStart;
        break;
    case PartPageDown:
        stop = along < thumbStart + layout.thumb;
        break;
    default:
        break;
    }
    if (stop)
        KillTimer(RepeatTick);
    else
        Notify(m_nPressedPart);
}

LRESULT CSkinScrollBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The signed casts matter under capture, when the pointer can be left of or above the bar and
    // its coordinates are negative.
    const POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
    case WM_SIZE:
        m_nLength = IsVertical() ? HIWORD(lParam) : LOWORD(lParam);
        Invalidate(FALSE);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(m_hWnd, &paint);
        Paint(dc);
        ::EndPaint(m_hWnd, &paint);
        return 0;
    }
    // Only the fields named in the mask change, and they are stored unclamped; LayoutFor limits
    // the position when it is used. The base control does not see this message, so m_cache is the
    // state to read.
    case SBM_SETSCROLLINFO: {
        const auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
        if (!info)
            return 0;
        if (info->fMask & SIF_RANGE) {
            m_cache.nMin = info->nMin;
            m_cache.nMax = info->nMax;
        }
        if (info->fMask & SIF_PAGE)
            m_cache.nPage = info->nPage;
        if (info->fMask & SIF_POS)
            m_cache.nPos = info->nPos;
        if (wParam)
            Invalidate(FALSE);
        return 1;
    }
    case SBM_GETSCROLLINFO: {
        auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!info)
            return 0;
        if (info->fMask & SIF_RANGE) {
            info->nMin = m_cache.nMin;
            info->nMax = m_cache.nMax;
        }
        if (info->fMask & SIF_PAGE)
            info->nPage = m_cache.nPage;
        if (info->fMask & SIF_POS)
            info->nPos = m_cache.nPos;
        if (info->fMask & SIF_TRACKPOS)
            info->nTrackPos = m_nTrackPos >= 0 ? m_nTrackPos : m_cache.nPos;
        return 1;
    }
    case WM_LBUTTONDBLCLK:
        return 1;
    case WM_LBUTTONDOWN: {
        const int part = HitTest(point);
        // m_nTrackPos stays -1 until the mouse has moved far enough to change the position.
        if (part == PartThumb) {
            m_bDragging = 1;
            m_dragStart = point;
            m_nDragStartPos = m_cache.nPos;
            ::SetCapture(m_hWnd);
        } else if (part != PartNone) {
            ::SetCapture(m_hWnd);
            m_nPressedPart = part;
            m_bPressedLeft = 0;
            // The first step goes out at once and the delay starts after the parent has handled
            // it. Capture makes the button's release arrive here even off the bar.
            Notify(part);
            SetTimer(FirstDelay, 500, nullptr);
        }
        Invalidate(FALSE);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (m_bDragging) {
            const Layout layout = CurrentLayout();
            // The reverse of LayoutFor: with 152 free pixels and 90 steps, a move of 76 pixels is
            // 45 positions. Measuring from the start of the drag keeps rounding errors from adding
            // up.
            const int free = std::max(0, m_nLength - 2 * m_nCell) - layout.thumb;
            const int steps = m_cache.nMax - m_cache.nMin - static_cast<int>(m_cache.nPage) + 1;
            const int distance = Along(point) - Along(m_dragStart);
            int position = m_nDragStartPos + (free > 0 ? steps * distance / free : 0);
            // The inner max keeps the upper bound from falling below the lower one if the range
            // shrinks during the drag, as std::clamp requires.
            position = std::clamp(position, m_cache.nMin, std::max(m_cache.nMin, m_cache.nMin + steps));
            const int before = m_nTrackPos >= 0 ? m_nTrackPos : m_cache.nPos;
            if (position != before) {
                // Set before Notify, so a parent that asks for the track position while handling
                // the message gets the new one.
                m_nTrackPos = position;
                Invalidate(FALSE);
                Notify(SB_THUMBTRACK, position);
            }
        } else if (m_nPressedPart != PartNone) {
            BYTE left = HitTest(point) != m_nPressedPart ? 1 : 0;
            if (left != m_bPressedLeft) {
                m_bPressedLeft = left;
                Invalidate(FALSE);
            }
        } else {
            // A leave request serves once, so it is made again after each WM_MOUSELEAVE has
            // cleared the flag.
            if (!m_bTracking) {
                TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, m_hWnd, 0};
                m_bTracking = ::TrackMouseEvent(&track) ? 1 : 0;
            }
            int part = HitTest(point);
            // The track has no hot picture, so the pointer over it counts as no hover.
            if (part != PartFirstArrow && part != PartSecondArrow && part != PartThumb)
                part = PartNone;
            if (part != m_nHoverPart) {
                m_nHoverPart = part;
                Invalidate(FALSE);
            }
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        if (m_bDragging) {
            m_bDragging = 0;
            // The track position is dropped only after the final message, so the parent can still
            // query it; from then on the thumb is drawn at the stored position. A click on the
            // thumb without a move also sends this message.
            const int position = m_nTrackPos >= 0 ? m_nTrackPos : m_cache.nPos;
            Notify(SB_THUMBPOSITION, position);
            m_nTrackPos = -1;
            m_nHoverPart = HitTest(point) == PartThumb ? PartThumb : PartNone;
        } else if (m_nPressedPart != PartNone) {
            StopTimers();
            m_nPressedPart = PartNone;
        }
        Invalidate(FALSE);
        return 0;
    case WM_MOUSELEAVE:
        m_bTracking = 0;
        if (m_nHoverPart != PartNone) {
            m_nHoverPart = PartNone;
            Invalidate(FALSE);
        }
        return 0;
    case WM_TIMER:
        OnTimerTick(wParam);
        return 0;
    default:
        break;
    }
    return CScrollBar::WindowProc(message, wParam, lParam);
}
