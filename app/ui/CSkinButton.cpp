/*
 * Draws an owner-drawn button from a picture strip and keeps its check state itself, since an
 * owner-drawn button has none. PreSubclassWindow reads the kind of button from its style, and
 * WindowProc then turns mouse, key and check messages into the pressed, hover and check flags and
 * invalidates the window. DrawItem picks the picture from these flags and the item state. The
 * check is changed through BM_SETCHECK, whether by a click, the space key or a caller, so the
 * radio group logic runs for each of them; WM_SKIN_UNCHECK only clears it.
 */
#include "CSkinButton.h"

#include "CSkinImageSet.h"
#include "CSkinMemDC.h"
#include "SkinMessages.h"

void CSkinButton::SetImage(int index, int cellWidth, int cellHeight, CSkinImageSet* images)
{
    m_nIndex = index;
    m_nCellWidth = cellWidth;
    m_nCellHeight = cellHeight;
    m_pImages = images;
}

void CSkinButton::SetToolTipText(const char* text)
{
    if (!text)
        text = "";
    // The tooltip is created on first use and needs this button's window. If that fails, the next
    // call tries again.
    if (!m_toolTip.GetSafeHwnd()) {
        if (!m_toolTip.Create(this))
            return;
        m_toolTip.AddTool(this, text);
        m_toolTip.Activate(TRUE);
    } else {
        m_toolTip.UpdateTipText(text, this);
    }
}

void CSkinButton::PreSubclassWindow()
{
    CButton::PreSubclassWindow();
    // The kind has to be read before BS_OWNERDRAW is added: its value 0x0B covers the type bits,
    // so 0x03 (automatic check box) and 0x09 (automatic radio button) would both end as 0x0B.
    DWORD style = GetStyle() & 0xFF;
    if ((style & 3) == 3)
        m_nKind = KindCheckBox;
    else if ((style & 9) == 9)
        m_nKind = KindRadio;
    else
        m_nKind = KindPush;
    ModifyStyle(0, BS_OWNERDRAW);
    GetWindowText(m_caption);
}

bool CSkinButton::IsUnderCursor(POINT screenPoint) const
{
    return ::WindowFromPoint(screenPoint) == m_hWnd;
}

// A check box flips, a radio button can only be switched on, and a push button does nothing.
void CSkinButton::Toggle()
{
    if (m_nKind == KindCheckBox)
        SendMessage(BM_SETCHECK, m_bChecked ? 0 : 1);
    else if (m_nKind == KindRadio)
        SendMessage(BM_SETCHECK, 1);
}

void CSkinButton::RelayToToolTip(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_toolTip.GetSafeHwnd())
        return;
    MSG msg = {};
    msg.hwnd = m_hWnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = 0;
    msg.pt.x = static_cast<short>(LOWORD(lParam));
    msg.pt.y = static_cast<short>(HIWORD(lParam));
    m_toolTip.RelayEvent(&msg);
}

LRESULT CSkinButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDBLCLK:
        // The second press of a fast double click counts as an ordinary press, so it is not lost.
        return WindowProc(WM_LBUTTONDOWN, wParam, lParam);
    case WM_LBUTTONDOWN:
        m_bPressed = 1;
        break;
    case WM_LBUTTONUP: {
        POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(&point);
        // Released outside the button: no check change.
        if (m_nKind != KindPush && IsUnderCursor(point))
            Toggle();
        RelayToToolTip(message, wParam, lParam);
        // Cleared before the base class sees the release: a draw during it, with the capture still
        // held, could otherwise push the button in again through DrawItem.
        m_bPressed = 0;
        break;
    }
    case WM_KEYDOWN:
        if (wParam == VK_SPACE)
            Toggle();
        break;
    case WM_MOUSEMOVE: {
        RelayToToolTip(message, wParam, lParam);
        POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(&point);
        if (m_bPressed && ::GetCapture() == m_hWnd) {
            bool over = IsUnderCursor(point);
            bool pushed = (GetState() & BST_PUSHED) != 0;
            if (over != pushed) {
                SetState(over);
                Invalidate(FALSE);
            }
        } else if (!m_bHover) {
            // Hover is set only once leave tracking works, as WM_MOUSELEAVE is what ends it.
            // Tracking lasts for one leave, so the next entry asks again.
            TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, m_hWnd, 0};
            if (::TrackMouseEvent(&track)) {
                m_bHover = 1;
                Invalidate(FALSE);
            }
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        m_bHover = 0;
        Invalidate(FALSE);
        return 0;
    case WM_KILLFOCUS:
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        m_bPressed = 0;
        break;
    case BM_SETCHECK: {
        bool wasChecked = m_bChecked != 0;
        m_bChecked = (wParam != 0 && m_nKind != KindPush) ? 1 : 0;
        // Only a change from unchecked to checked clears the others. The walk through the group
        // wraps round and stops on coming back to this button.
        if (m_nKind == KindRadio && m_bChecked && !wasChecked) {
            HWND parent = ::GetParent(m_hWnd);
            for (HWND other = ::GetNextDlgGroupItem(parent, m_hWnd, FALSE); other && other != m_hWnd;
                 other = ::GetNextDlgGroupItem(parent, other, FALSE))
                ::PostMessageA(other, WM_SKIN_UNCHECK, 0, 0);
        }
        Invalidate(FALSE);
        return 0;
    }
    case BM_GETCHECK:
        return m_bChecked;
    case WM_SKIN_UNCHECK:
        if (m_bChecked) {
            m_bChecked = 0;
            Invalidate(FALSE);
        }
        return 0;
    case WM_SETTEXT:
        // The window text serves as the tooltip too; the base class still stores it afterwards.
        SetToolTipText(reinterpret_cast<const char*>(lParam));
        break;
    default:
        break;
    }
    return CButton::WindowProc(message, wParam, lParam);
}

void CSkinButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    if (!m_pImages || m_nCellWidth <= 0 || m_nCellHeight <= 0)
        return;
    SIZE normal = m_pImages->GetImageSize(SKIN_NORMAL);
    if (normal.cx == 0 || normal.cy == 0)
        return;
    // Cells are counted row by row: a picture 128 wide with cells of 32 x 32 has 4 columns, so
    // index 6 is row 1, column 2, and its source is (64, 32) to (96, 64). A picture narrower than
    // one cell draws nothing.
    int columns = normal.cx / m_nCellWidth;
    if (columns <= 0)
        return;
    int row = m_nIndex / columns, column = m_nIndex % columns;
    m_source.left = m_nCellWidth * column;
    m_source.top = m_nCellHeight * row;
    m_source.right = m_source.left + m_nCellWidth;
    m_source.bottom = m_source.top + m_nCellHeight;

    // While the mouse button is held, the pushed look follows the cursor;
    // the state change brings a new draw.
    if (m_bPressed && ::GetCapture() == m_hWnd) {
        POINT cursor;
        ::GetCursorPos(&cursor);
        bool over = IsUnderCursor(cursor);
        bool pushed = (GetState() & BST_PUSHED) != 0;
        if (!over && pushed) {
            SetState(FALSE);
            return;
        }
        if (over && !pushed) {
            SetState(TRUE);
            return;
        }
    }

    CSkinMemDC dc(item->hDC);
    RECT client;
    GetClientRect(&client);
    if (!GetParent() || !::SendMessageA(::GetParent(m_hWnd), WM_SKIN_PAINTBKGND, (WPARAM)dc.m_hDC, (LPARAM)m_hWnd))
        ::FillRect(dc.m_hDC, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    int state = SKIN_NORMAL;
    // Pressed or checked wins over hover, so a checked button does not change its look under the
    // mouse.
    if ((item->itemState & ODS_SELECTED) || m_bChecked)
        state = SKIN_DOWN;
    else if (m_bHover)
        state = SKIN_OVER;
    m_pImages->DrawPart(dc.m_hDC, state, 0, 0, m_source, (item->itemState & ODS_DISABLED) != 0);
}
