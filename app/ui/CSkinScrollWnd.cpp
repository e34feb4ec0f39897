/*
 * Puts a frame window round a scrollable window and replaces its scroll bars with drawn ones. The
 * target's window procedure is swapped for TargetProc, which finds the frame through the target's
 * user data and passes messages on to the original procedure. Scroll state flows from the target
 * into the bars through Sync, and the bars' messages reach the frame's WindowProc, which forwards
 * them to the target. A size change of the target runs through WM_NCCALCSIZE to PlaceBars and then
 * to a posted layout message. m_bUpdating marks the times when the frame itself drives the target,
 * and a null m_hTarget means the target has been let go.
 */
#include "CSkinScrollWnd.h"

#include "nRect.h"

namespace {

// A timer id; the period of 500 ms is set in AttachTarget.
const UINT_PTR SyncTimer = 100;

// The class is registered on first use, and a failed attempt is repeated at the next call. Its
// procedure can be the default one because CreateEx attaches the window to the CWnd object, whose
// WindowProc then gets the messages.
const char* FrameClass()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSA frame = {};
        frame.lpfnWndProc = ::DefWindowProcA;
        frame.hInstance = ::GetModuleHandleA(nullptr);
        frame.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        frame.lpszClassName = "SkinScrollBarFrame";
        registered = AfxRegisterClass(&frame) != FALSE;
    }
    return "SkinScrollBarFrame";
}

// The target's user data holds the link to its frame, so the target must not use that slot itself:
// a non-zero value there is taken for a frame.
CSkinScrollWnd* FrameOf(HWND target)
{
    return reinterpret_cast<CSkinScrollWnd*>(::GetWindowLongPtrA(target, GWLP_USERDATA));
}

// nTrackPos is left out because each bar keeps its own drag position.
bool SameInfo(const SCROLLINFO& a, const SCROLLINFO& b)
{
    return a.nMin == b.nMin && a.nMax == b.nMax && a.nPage == b.nPage && a.nPos == b.nPos;
}

}  // namespace

// A window that already has a frame gets null, not its existing frame.
CSkinScrollWnd* SkinWndScroll(HWND target, HBITMAP bitmap)
{
    if (!target || !::IsWindow(target) || FrameOf(target))
        return nullptr;
    auto* frame = new CSkinScrollWnd;
    if (!frame->AttachTarget(target, bitmap)) {
        if (!frame->GetSafeHwnd())
            delete frame;
        else
            frame->DestroyWindow();
        return nullptr;
    }
    return frame;
}

// Does nothing for a null or unframed target. Afterwards the pointer SkinWndScroll returned is no
// longer valid.
int UnskinWndScroll(HWND target)
{
    if (CSkinScrollWnd* frame = target ? FrameOf(target) : nullptr)
        frame->Release();
    return 1;
}

bool CSkinScrollWnd::AttachTarget(HWND target, HBITMAP bitmap)
{
    m_hBitmap = bitmap;
    BITMAP info = {};
    if (bitmap && ::GetObjectA(bitmap, sizeof info, &info))
        m_nCell = info.bmWidth / 9;
    nRect place;
    place.Set(target, 1);
    HWND parent = ::GetParent(target);
    const int id = ::GetDlgCtrlID(target);
    DWORD style = static_cast<DWORD>(::GetWindowLongA(target, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(::GetWindowLongA(target, GWL_EXSTYLE));
    // The frame starts hidden if the target is hidden.
    DWORD frameStyle = WS_CHILD | (style & WS_VISIBLE) | WS_CLIPCHILDREN, frameEx = 0;
    // The border moves to the frame.
    int inset = 0;
    // The inset is what the borders take from both sides together: with a 1-pixel border and a
    // 2-pixel edge it is 2 + 4 = 6, so a frame 200 wide leaves 194 for the target.
    if (style & WS_BORDER) {
        ::SetWindowLongA(target, GWL_STYLE, style & ~WS_BORDER);
        frameStyle |= WS_BORDER;
        inset += 2 * ::GetSystemMetrics(SM_CXBORDER);
    }
    if (exStyle & WS_EX_CLIENTEDGE) {
        ::SetWindowLongA(target, GWL_EXSTYLE, exStyle & ~WS_EX_CLIENTEDGE);
        frameEx |= WS_EX_CLIENTEDGE;
        inset += 2 * ::GetSystemMetrics(SM_CXEDGE);
    }
    if (exStyle & WS_EX_TOOLWINDOW)
        frameEx |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    if (!CreateEx(frameEx, FrameClass(), "", frameStyle, place.left, place.top, place.Width(), place.Height(), parent,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id))))
        return false;
    const int width = place.Width() - inset, height = place.Height() - inset;
    if (!m_limit.CreateEx(0, AfxRegisterWndClass(0), "LIMIT", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width,
                          height, m_hWnd, reinterpret_cast<HMENU>(LimitId)))
        return false;
    // The bars start hidden at a dummy size; PlaceBars sizes and shows them. The SBS_ style given
    // here is what IsVertical reads later.
    HWND horizontal = ::CreateWindowExA(0, "ScrollBar", "", WS_CHILD | SBS_HORZ, 0, 0, 10, 10, m_hWnd,
                                        reinterpret_cast<HMENU>(HorizontalBarId), nullptr, nullptr);
    HWND vertical = ::CreateWindowExA(0, "ScrollBar", "", WS_CHILD | SBS_VERT, 0, 0, 10, 10, m_hWnd,
                                      reinterpret_cast<HMENU>(VerticalBarId), nullptr, nullptr);
    if (!m_horizontal.SubclassWindow(horizontal) || !m_vertical.SubclassWindow(vertical))
        return false;
    m_horizontal.SetBitmap(bitmap);
    m_vertical.SetBitmap(bitmap);

    // The member and the user data are set before the procedure is swapped, since TargetProc needs
    // both from its first message on.
    m_hTarget = target;
    ::SetParent(target, m_limit.m_hWnd);
    ::SetWindowLongPtrA(target, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_pTargetProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CSkinScrollWnd::TargetProc)));
    // A new frame: the target's client area is calculated again with the
    // bars' room.
    ::SetWindowPos(target, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // Polling catches changes of the scroll state that the target makes without a message the
    // frame reacts to.
    SetTimer(SyncTimer, 500, nullptr);
    return true;
}

// Unhooks the target first, then hands it back to the frame's parent in the frame's place. This
// must precede DestroyWindow, which would destroy the target along with the frame's other
// children. A second call finds no target and returns.
void CSkinScrollWnd::Release()
{
    HWND target = m_hTarget;
    if (!target)
        return;
    ::SetWindowLongPtrA(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pTargetProc));
    ::SetWindowLongPtrA(target, GWLP_USERDATA, 0);
    m_hTarget = nullptr;
    // The frame's window is already being destroyed and its children go with it, so unhooking is
    // all that is left to do.
    if (m_bDestroying)
        return;
    nRect place;
    place.Set(m_hWnd, 1);
    ::SetParent(target, ::GetParent(m_hWnd));
    ::SetWindowPos(target, nullptr, place.left, place.top, place.Width(), place.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    DestroyWindow();
}

// The window's last call: the object frees itself here, so it must come from new and must not be
// touched after DestroyWindow.
void CSkinScrollWnd::PostNcDestroy()
{
    CWnd::PostNcDestroy();
    delete this;
}

LRESULT CALLBACK CSkinScrollWnd::TargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CSkinScrollWnd* frame = FrameOf(window);
    if (!frame)
        return ::DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_DESTROY) {
        // Kept in a local because Release can delete the frame, while the target's own procedure
        // still has to see WM_DESTROY.
        WNDPROC own = frame->m_pTargetProc;
        frame->Release();
        return ::CallWindowProcA(own, window, message, wParam, lParam);
    }
    return frame->OnTargetMessage(message, wParam, lParam);
}

void CSkinScrollWnd::Sync(CSkinScrollBar& bar, int which, bool redraw)
{
    SCROLLINFO info = {sizeof info, SIF_ALL};
    if (!::GetScrollInfo(m_hTarget, which, &info))
        return;
    // Without this test each timer tick and each background erase would repaint the bar.
    if (SameInfo(info, bar.GetCache()))
        return;
    bar.SendMessage(SBM_SETSCROLLINFO, redraw ? TRUE : FALSE, reinterpret_cast<LPARAM>(&info));
    // For a range from 0, a page that covers everything disables the bar: page 10 with maximum 9
    // does, page 9 does not.
    bar.EnableWindow(static_cast<int>(info.nPage) <= info.nMax);
}

// With a client area of 200 x 100, cells of 16 and both bars on the usual sides, the vertical bar
// lies at x 184 with height 84, the horizontal one at y 84 with width 184, and the corner box
// fills the 16 x 16 pixels left.
void CSkinScrollWnd::PlaceBars(const RECT&)
{
    const DWORD style = static_cast<DWORD>(::GetWindowLongA(m_hTarget, GWL_STYLE));
    const bool left = (::GetWindowLongA(m_hTarget, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) != 0;
    const bool hasVertical = (style & WS_VSCROLL) != 0, hasHorizontal = (style & WS_HSCROLL) != 0;
    nRect client;
    client.Set(m_hWnd, 0);
    const int w = m_nCell;
    const int barHeight = client.Height() - (hasHorizontal ? w : 0);
    ::SetWindowPos(m_vertical.m_hWnd, nullptr, left ? 0 : client.Width() - w, 0, w, barHeight,
                   SWP_NOZORDER | SWP_NOACTIVATE | (hasVertical ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    ::SetWindowPos(m_horizontal.m_hWnd, nullptr, left && hasVertical ? w : 0, client.Height() - w,
                   client.Width() - (hasVertical ? w : 0), w,
                   SWP_NOZORDER | SWP_NOACTIVATE | (hasHorizontal ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    m_nCorner = hasVertical && hasHorizontal ? (left ? 1 : 2) : 0;
    // Posted, because this runs while the target is still handling WM_NCCALCSIZE and must not be
    // moved again from inside it.
    PostMessage(WM_SKINSCROLL_LAYOUT, hasVertical ? 1 : 0, left ? 1 : 0);
}

LRESULT CSkinScrollWnd::OnTargetMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The target's own procedure goes first, so the scroll state and the client rectangle read
    // below are its finished results.
    LRESULT result = ::CallWindowProcA(m_pTargetProc, m_hTarget, message, wParam, lParam);
    if (m_bUpdating || !m_hTarget)
        return result;
    const DWORD style = static_cast<DWORD>(::GetWindowLongA(m_hTarget, GWL_STYLE));
    if (message == WM_ERASEBKGND) {
        if (style & WS_VSCROLL)
            Sync(m_vertical, SB_VERT, true);
        if (style & WS_HSCROLL)
            Sync(m_horizontal, SB_HORZ, true);
    } else if (message == WM_NCCALCSIZE && wParam && lParam) {
        // The target's own bars move out of the clipping child: its client
        // area grows by what they are wider than the skinned ones.
        auto* sizes = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
        // A target 200 wide with a 17-pixel bar has a client width of 183; with cells of 12 it
        // grows by 5 to 188, exactly what the skinned bar leaves free. For cells wider than the
        // system bar the value is negative and the client area shrinks.
        const int grow = ::GetSystemMetrics(SM_CXVSCROLL) - m_nCell;
        const bool left = (::GetWindowLongA(m_hTarget, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) != 0;
        if (style & WS_VSCROLL) {
            if (left)
                sizes->rgrc[0].left -= grow;
            else
                sizes->rgrc[0].right += grow;
        }
        if (style & WS_HSCROLL)
            sizes->rgrc[0].bottom += ::GetSystemMetrics(SM_CYHSCROLL) - m_nCell;
        PlaceBars(sizes->rgrc[0]);
    }
    return result;
}

LRESULT CSkinScrollWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        // A parent gets WM_DESTROY before its children, so the flag is set by the time the
        // target's own WM_DESTROY calls Release.
        m_bDestroying = 1;
        KillTimer(SyncTimer);
        break;
    // The target takes the whole client area, bars included. Its new size brings WM_NCCALCSIZE,
    // which places the bars and posts the layout.
    case WM_SIZE:
        if (m_hTarget)
            ::SetWindowPos(m_hTarget, nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam), SWP_NOZORDER | SWP_NOACTIVATE);
        break;
    // The clipping child gets the area without the bars. For a bar on the left it starts one cell
    // in and the target is moved back by a cell, so the target's client area begins at the child's
    // edge. The target may have gone since the message was posted.
    case WM_SKINSCROLL_LAYOUT: {
        if (!m_hTarget)
            return 0;
        // Keeps messages caused by these moves from reaching PlaceBars, which would post this
        // message again.
        m_bUpdating = 1;
        nRect client;
        client.Set(m_hWnd, 0);
        const int w = m_nCell;
        const bool vertical = wParam != 0, left = lParam != 0;
        const int height = client.Height() - (m_horizontal.IsWindowVisible() ? w : 0);
        const int width = client.Width() - (vertical ? w : 0);
        ::SetWindowPos(m_limit.m_hWnd, nullptr, vertical && left ? w : 0, 0, width, height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        nRect target;
        target.Set(m_hTarget, 1);
        ::SetWindowPos(m_hTarget, nullptr, vertical && left ? -w : 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_bUpdating = 0;
        return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
        if (!m_hTarget)
            return 0;
        // Erasing during the scroll would mirror the state midway; it is read once afterwards
        // instead. The target gets lParam 0, as for a window's own scroll bar, not a control.
        m_bUpdating = 1;
        ::SendMessageA(m_hTarget, message, wParam, 0);
        m_bUpdating = 0;
        // During a drag the bar draws its own track position, so the stored state can wait for the
        // final thumb-position message.
        if (LOWORD(wParam) != SB_THUMBTRACK) {
            if (message == WM_VSCROLL)
                Sync(m_vertical, SB_VERT, true);
            else
                Sync(m_horizontal, SB_HORZ, true);
        }
        return 0;
    }
    case WM_TIMER:
        // A bar being dragged is left alone until its drag ends.
        if (wParam == SyncTimer && m_hTarget) {
            if (m_vertical.IsWindowVisible() && !m_vertical.IsDragging())
                Sync(m_vertical, SB_VERT, true);
            if (m_horizontal.IsWindowVisible() && !m_horizontal.IsDragging())
                Sync(m_horizontal, SB_HORZ, true);
            return 0;
        }
        break;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(m_hWnd, &paint);
        if (m_nCorner && m_hBitmap && m_nCell > 0) {
            nRect client;
            client.Set(m_hWnd, 0);
            HDC cells = ::CreateCompatibleDC(dc);
            HGDIOBJ old = ::SelectObject(cells, m_hBitmap);
            const int x = m_nCorner == 2 ? client.Width() - m_nCell : 0;
            // The corner box is in column 8: the top row for bottom right, the second for bottom
            // left.
            const int row = m_nCorner == 2 ? 0 : 1;
            BITMAP info = {};
            ::GetObjectA(m_hBitmap, sizeof info, &info);
            ::BitBlt(dc, x, client.Height() - m_nCell, m_nCell, m_nCell, cells, 8 * m_nCell, row * (info.bmHeight / 3),
                     SRCCOPY);
            ::SelectObject(cells, old);
            ::DeleteDC(cells);
        }
        ::EndPaint(m_hWnd, &paint);
        return 0;
    }
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
