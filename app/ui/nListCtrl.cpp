/*
 * Runs a report list view: notifications come back to it through the message map and leave as
 * calls to virtual operations, with a command to the parent after user changes. WindowProc acts
 * before that map: it passes mouse input to ForwardMouse, turns the two scroll timers into row
 * steps and erases the skinned background. A drag lives in m_bDragging, m_nDragSource and
 * m_nDropTarget from OnBeginDrag to OnLButtonUp, while OnMouseMove steers target and scroll speed.
 * Once SetSkinColors has been called, painting goes from OnCustomDraw to DrawSubItem, cell by
 * cell.
 */
#include "nListCtrl.h"

#include <shellapi.h>

#include <algorithm>
#include <cmath>

#include "nBmpDC.h"

int ImageListAddIcon(CImageList& list, HICON icon)
{
    return ImageList_ReplaceIcon(list.GetSafeHandle(), -1, icon);
}

BEGIN_MESSAGE_MAP(nListCtrl, CListCtrl)
ON_NOTIFY_REFLECT(LVN_ITEMCHANGED, OnItemChanged)
ON_NOTIFY_REFLECT(LVN_ODSTATECHANGED, OnOdStateChanged)
ON_NOTIFY_REFLECT(LVN_GETDISPINFOA, OnGetDispInfoNotify)
ON_NOTIFY_REFLECT(LVN_BEGINDRAG, OnBeginDrag)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
ON_NOTIFY_REFLECT(LVN_ITEMACTIVATE, OnItemActivate)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_CREATE()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

nListCtrl::nListCtrl()
{
    m_SkinColors[SKIN_BACKGROUND] = GetSysColor(COLOR_WINDOW);
    m_SkinColors[SKIN_TEXT] = GetSysColor(COLOR_WINDOWTEXT);
    m_SkinColors[SKIN_SELECTED_TEXT] = GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_SkinColors[SKIN_SELECTED_BACKGROUND] = GetSysColor(COLOR_HIGHLIGHT);
    m_SkinColors[SKIN_FOCUS_TEXT] = GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_SkinColors[SKIN_FOCUS_FRAME] = GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_SkinColors[SKIN_GRID_DELTA] = 0;
}

nListCtrl::~nListCtrl() = default;

void nListCtrl::InitReportView(nListCtrl* list, bool useSystemImages)
{
    if (!list || !list->GetSafeHwnd())
        return;
    // A zero mask in wParam makes the message replace the whole extended style, so styles set
    // earlier are dropped, not merged.
    list->SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);
    if (useSystemImages)
        list->UseSystemImageList();
}

int nListCtrl::InsertColumn(int position, UINT titleId, int width, int format, int subItem)
{
    CHeaderCtrl* header = GetHeaderCtrl();
    if (!header || !header->GetSafeHwnd())
        return -1;
    CString title;
    if (!title.LoadString(titleId))
        title = "Column";
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    column.fmt = format;
    column.cx = width;
    column.pszText = const_cast<char*>(static_cast<const char*>(title));
    column.iSubItem = subItem;
    return CListCtrl::InsertColumn(position, &column);
}

int nListCtrl::AddColumn(UINT titleId, int width, int format, int subItem)
{
    CHeaderCtrl* header = GetHeaderCtrl();
    if (!header || !header->GetSafeHwnd())
        return -1;
    return InsertColumn(header->GetItemCount(), titleId, width, format, subItem);
}

bool nListCtrl::UseSystemImageList()
{
    SHFILEINFOA info = {};
    // SHGFI_USEFILEATTRIBUTES makes the shell go by the extension alone, so no such file has to
    // exist. The result is the system image list itself, not one icon.
    auto large = reinterpret_cast<HIMAGELIST>(SHGetFileInfoA(".txt", FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                                                             SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES));
    auto small =
        reinterpret_cast<HIMAGELIST>(SHGetFileInfoA(".txt", FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                                                    SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON));
    ModifyStyle(0, LVS_SHAREIMAGELISTS);
    SendMessage(LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(large));
    SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small));
    return true;
}

CImageList* nListCtrl::SetImageList(CImageList* images, int which)
{
    // The image list object owns its list; the control only shows it and
    // must not destroy it with itself.
    if (GetSafeHwnd())
        ModifyStyle(0, LVS_SHAREIMAGELISTS);
    return CListCtrl::SetImageList(images, which);
}

void nListCtrl::SetSkinColors(const COLORREF* colors)
{
    if (!colors)
        return;
    std::copy(colors, colors + SKIN_COLOR_COUNT, m_SkinColors);
    // Keeps the solid fill in WM_ERASEBKGND off the header, which is a child window of the list.
    if (GetSafeHwnd())
        ModifyStyle(0, WS_CLIPCHILDREN);
    m_bSkinned = true;
}

int nListCtrl::GetFocusedItem()
{
    int count = GetItemCount();
    if (count <= 0)
        return -1;
    return GetNextItem(-1, LVNI_FOCUSED);
}

// Timer 1 scrolls up and timer 2 down, so the sign of the old speed tells which one to kill. An
// unchanged speed returns early, as a restart would put off the next tick. The interval shrinks
// with distance: 50 pixels give (1 - 0.25) * 200 + 30 = 180 ms, and 200 or more give 30 ms.
void nListCtrl::SetScrollTimer(int speed)
{
    if (speed == m_nScrollSpeed)
        return;
    if (m_nScrollSpeed != 0)
        KillTimer(m_nScrollSpeed > 0 ? 1 : 2);
    m_nScrollSpeed = speed;
    if (speed == 0)
        return;
    int distance = std::min(std::abs(speed), 200);
    UINT interval = static_cast<UINT>(std::trunc((1.0 - distance * 0.005) * 200.0 + 30.0));
    SetTimer(speed > 0 ? 1 : 2, interval);
}

bool nListCtrl::DrawItem(int, int, HDC, RECT*, int, int)
{
    return false;
}
void nListCtrl::ItemAction(int, int, int, int, int) {}
bool nListCtrl::ItemMouse(int, int, UINT, WPARAM, int, int)
{
    return false;
}
void nListCtrl::OnSelect(int, bool) {}
void nListCtrl::OnSelectRange(int, int, bool) {}
void nListCtrl::GetDispInfo(LVITEMA*) {}
void nListCtrl::OnActivate(int, int) {}
void nListCtrl::OnDrop(int) {}
void nListCtrl::OnFocus(int) {}

BOOL nListCtrl::OnNotify(WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

// Sent, not posted: the parent's handler has finished when this returns. Callers run the virtual
// operation first, so the parent already sees its effect.
void nListCtrl::NotifyParent()
{
    HWND parent = ::GetParent(m_hWnd);
    if (parent)
        ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), 0);
}

// Reached both on subclassing and on WM_CREATE. The check on m_Header keeps it from being attached
// twice, and a list that has no header yet is left for a later call.
void nListCtrl::AttachHeader()
{
    HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    if (header && !m_Header.GetSafeHwnd())
        m_Header.SubclassWindow(header);
}

void nListCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    AttachHeader();
}

int nListCtrl::OnCreate(LPCREATESTRUCT create)
{
    int result = CListCtrl::OnCreate(create);
    if (result != -1)
        AttachHeader();
    return result;
}

// ---- notifications -----------------------------------------------------------------

void nListCtrl::OnItemChanged(NMHDR* header, LRESULT* result)
{
    auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    if (change->uChanged & LVIF_STATE) {
        bool selectedNow = (change->uNewState & LVIS_SELECTED) != 0;
        bool selectedBefore = (change->uOldState & LVIS_SELECTED) != 0;
        if (change->iItem >= 0) {
            if (selectedNow != selectedBefore) {
                OnSelect(change->iItem, selectedNow);
                NotifyParent();
            }
        } else {
            // An index of -1 means the change covers every row. In an empty list the range is 0 to
            // -1, which an override must take as no rows.
            OnSelectRange(0, GetItemCount() - 1, selectedNow);
            NotifyParent();
        }
        // Only the new state is tested, so OnFocus can come again for a row that already had the
        // focus.
        if ((change->uNewState & LVIS_FOCUSED) && change->iItem >= 0) {
            OnFocus(change->iItem);
            NotifyParent();
        }
    }
    *result = 0;
}

void nListCtrl::OnOdStateChanged(NMHDR* header, LRESULT* result)
{
    auto* change = reinterpret_cast<NMLVODSTATECHANGE*>(header);
    OnSelectRange(change->iFrom, change->iTo, (change->uNewState & LVIS_SELECTED) != 0);
    NotifyParent();
    *result = 0;
}

void nListCtrl::OnGetDispInfoNotify(NMHDR* header, LRESULT* result)
{
    GetDispInfo(&reinterpret_cast<NMLVDISPINFOA*>(header)->item);
    *result = 0;
}

void nListCtrl::OnItemActivate(NMHDR* header, LRESULT* result)
{
    auto* activate = reinterpret_cast<NMITEMACTIVATE*>(header);
    OnActivate(activate->iItem, activate->iSubItem);
    NotifyParent();
    *result = 0;
}

// ---- dragging rows -------------------------------------------------------------------

void nListCtrl::OnBeginDrag(NMHDR* header, LRESULT* result)
{
    m_bDragging = true;
    m_nDragSource = reinterpret_cast<NMLISTVIEW*>(header)->iItem;
    m_nDropTarget = -1;
    // Capture keeps mouse moves coming once the pointer leaves the list, which automatic scrolling
    // depends on.
    SetCapture();
    *result = 0;
}

// Moves the drop highlight, or just clears it for -1. Staying on the same row returns early, so
// small mouse moves repaint nothing.
void nListCtrl::SetDropTarget(int row)
{
    if (row == m_nDropTarget)
        return;
    if (m_nDropTarget >= 0) {
        SetItemState(m_nDropTarget, 0, LVIS_DROPHILITED);
        RedrawItems(m_nDropTarget, m_nDropTarget);
    }
    m_nDropTarget = row;
    if (row >= 0) {
        SetItemState(row, LVIS_DROPHILITED, LVIS_DROPHILITED);
        RedrawItems(row, row);
    }
}

void nListCtrl::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bDragging) {
        CRect area;
        GetClientRect(&area);
        CHeaderCtrl* header = GetHeaderCtrl();
        if (header && header->GetSafeHwnd()) {
            CRect headerRect;
            header->GetWindowRect(&headerRect);
            // The header covers the top of the client area, so the rows begin below it.
            area.top = headerRect.Height();
        }
        if (point.x >= area.left && point.x < area.right && point.y >= area.top && point.y < area.bottom) {
            SetScrollTimer(0);
            ::SetCursor(LoadCursorA(nullptr, IDC_SIZENS));
            SetDropTarget(HitTest(point));
        } else if (point.y < area.top) {
            // The distance from the rows is the speed: with a header 20 pixels high, y = 5 gives
            // 15, scrolling up. Below a client area that ends at 300, y = 350 gives -50, scrolling
            // down.
            SetScrollTimer(area.top - point.y);
            ::SetCursor(LoadCursorA(nullptr, IDC_SIZENS));
        } else if (point.y >= area.bottom) {
            SetScrollTimer(area.bottom - point.y);
            ::SetCursor(LoadCursorA(nullptr, IDC_SIZENS));
        } else {
            SetScrollTimer(0);
            ::SetCursor(LoadCursorA(nullptr, IDC_NO));
        }
    }
    CListCtrl::OnMouseMove(flags, point);
}

void nListCtrl::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_bDragging) {
        SetScrollTimer(0);
        ReleaseCapture();
        // The drag state is reset before OnDrop, so an override that rebuilds the rows finds no
        // drag under way.
        m_bDragging = false;
        int target = m_nDropTarget;
        if (target >= 0)
            SetItemState(target, 0, LVIS_DROPHILITED);
        m_nDropTarget = -1;
        // A drop further down goes after the target row, one further up before it: row 2 onto row
        // 5 gives 6, row 5 onto row 2 gives 2. Without a target OnDrop gets -1.
        OnDrop(target > m_nDragSource ? target + 1 : target);
        RedrawItems(0, GetItemCount() - 1);
    }
    CListCtrl::OnLButtonUp(flags, point);
}

void nListCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    // Set before the list view's own handling, which may hold on until the button is released;
    // ForwardMouse later uses the flag to supply the missing button-up.
    m_bLButtonDown = true;
    CListCtrl::OnLButtonDown(flags, point);
}

// ---- per-cell mouse, timers, background -------------------------------------------

bool nListCtrl::CellOrigin(int row, int column, int& left, int& top)
{
    CRect bounds;
    if (!GetItemRect(row, &bounds, LVIR_BOUNDS))
        return false;
    CRect headerItem;
    CHeaderCtrl* header = GetHeaderCtrl();
    if (!header || !header->GetSafeHwnd() || !header->GetItemRect(column, &headerItem))
        headerItem.left = 0;
    // Header coordinates do not scroll, client coordinates do: an item starting at 300 in a list
    // scrolled by 120 has its left edge at 180. The header also knows where a dragged column now
    // stands.
    left = headerItem.left - GetScrollPos(SB_HORZ);
    top = bounds.top;
    return true;
}

void nListCtrl::ForwardMouse(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* handled)
{
    POINT point;
    if (message == WM_SETCURSOR) {
        // The lParam of WM_SETCURSOR holds a hit-test code and a message id, not a position.
        GetCursorPos(&point);
        ScreenToClient(&point);
    } else {
        // The cast keeps the sign: with the mouse captured, a point left of the window can have
        // the low word 0xFFFB, meaning -5.
        point.x = static_cast<short>(LOWORD(lParam));
        point.y = static_cast<short>(HIWORD(lParam));
    }
    UINT forwarded = message;
    if (message == WM_RBUTTONDOWN)
        m_bRButtonDown = true;
    if (message == WM_MOUSEMOVE && (wParam & (MK_LBUTTON | MK_RBUTTON)) == 0) {
        // The list view swallows the button-up of a click; the next move
        // without buttons completes it.
        if (m_bRButtonDown) {
            // ItemMouse gets the button-up in place of this move. A pending right click goes first
            // and clears the left flag too, so one move completes one click.
            forwarded = WM_RBUTTONUP;
            m_bRButtonDown = false;
            m_bLButtonDown = false;
        } else if (m_bLButtonDown) {
            forwarded = WM_LBUTTONUP;
            m_bLButtonDown = false;
        }
    }
    LVHITTESTINFO hit = {};
    hit.pt = point;
    // Off the cells nothing is forwarded. The button flags are already settled by then, so a click
    // that ends there is dropped instead of being completed later over another cell.
    if (SubItemHitTest(&hit) < 0 || hit.iItem < 0)
        return;
    int left = 0;
    int top = 0;
    if (!CellOrigin(hit.iItem, hit.iSubItem, left, top))
        return;
    bool answered = ItemMouse(hit.iItem, hit.iSubItem, forwarded, wParam, point.x - left, point.y - top);
    if (message == WM_SETCURSOR && answered)
        *handled = TRUE;
}

LRESULT nListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The range takes in moves and the left and right buttons with their double clicks; the middle
    // button and the wheel lie above it.
    if (message == WM_SETCURSOR || (message >= WM_MOUSEMOVE && message <= WM_RBUTTONDBLCLK)) {
        LRESULT handled = FALSE;
        ForwardMouse(message, wParam, lParam, &handled);
        if (handled)
            return TRUE;
    } else if (message == WM_TIMER && (wParam == 1 || wParam == 2)) {
        CRect row;
        // One row per tick, measured on row 0; an empty list gives 0 and does not move.
        int height = GetItemRect(0, &row, LVIR_BOUNDS) ? row.Height() : 0;
        Scroll(CSize(0, wParam == 1 ? -height : height));
        return 0;
    } else if (message == WM_ERASEBKGND && m_bSkinned) {
        CRect client;
        GetClientRect(&client);
        HBRUSH brush = CreateSolidBrush(m_SkinColors[SKIN_BACKGROUND]);
        ::FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        DeleteObject(brush);
        return TRUE;
    } else if (message == LVM_INSERTCOLUMNA || message == LVM_INSERTCOLUMNW) {
        ++m_nColumnCount;
    }
    return CListCtrl::WindowProc(message, wParam, lParam);
}

// ---- skinned drawing -------------------------------------------------------------------

void nListCtrl::OnCustomDraw(NMHDR* header, LRESULT* result)
{
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    if (!m_bSkinned) {
        *result = CDRF_DODEFAULT;
        return;
    }
    // Each answer asks for the next finer stage: the list, then its rows, then their cells.
    // Leaving one out would end the chain before DrawSubItem is called.
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        *result = CDRF_NOTIFYITEMDRAW;
        return;
    case CDDS_ITEMPREPAINT:
        // With these bits gone the list view does not lay its own highlight and focus rectangle
        // over the skin.
        draw->nmcd.uItemState &= ~(CDIS_SELECTED | CDIS_FOCUS);
        *result = CDRF_NOTIFYSUBITEMDRAW;
        return;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        DrawSubItem(draw);
        *result = CDRF_SKIPDEFAULT | CDRF_NOTIFYSUBITEMDRAW;
        return;
    default:
        *result = CDRF_DODEFAULT;
        return;
    }
}

namespace {

void Fill(HDC dc, const RECT& rect, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

}  // namespace

// Composes the cell in a memory bitmap, background first and content after it, and copies it over
// in one step, so no half-drawn cell shows.
void nListCtrl::DrawSubItem(NMLVCUSTOMDRAW* draw)
{
    int row = static_cast<int>(draw->nmcd.dwItemSpec);
    int column = draw->iSubItem;
    HDC target = draw->nmcd.hdc;
    CHeaderCtrl* header = GetHeaderCtrl();
    int columns = header && header->GetSafeHwnd() ? header->GetItemCount() : 0;

    CRect bounds;
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    CRect headerItem;
    if (!header || !header->GetSafeHwnd() || !header->GetItemRect(column, &headerItem))
        return;
    int scroll = GetScrollPos(SB_HORZ);
    CRect cell(headerItem.left - scroll, bounds.top, headerItem.right - scroll, bounds.bottom);
    if (cell.Width() <= 0 || cell.Height() <= 0)
        return;
    // Dragging header items changes the order on screen but not the column index, so the row's
    // ends are found by iOrder.
    LVCOLUMNA order = {};
    order.mask = LVCF_ORDER;
    GetColumn(column, &order);
    int position = order.iOrder;

    nBmpDC buffer;
    buffer.CreateForDC(cell.Width(), cell.Height(), target);
    HDC dc = buffer.GetDC();
    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    if (font)
        buffer.SelectObject(font);
    // Shifts the origin so that DrawItem and the code below work in the list's client coordinates:
    // with cell.left 150, x = 150 lands in pixel 0 of the bitmap.
    SetViewportOrgEx(dc, -cell.left, -cell.top, nullptr);
    SetBkMode(dc, TRANSPARENT);

    UINT state = GetItemState(row, LVIS_FOCUSED | LVIS_DROPHILITED | LVIS_SELECTED);
    bool selected = (state & LVIS_SELECTED) != 0;
    COLORREF delta = m_SkinColors[SKIN_GRID_DELTA];
    if (state & (LVIS_FOCUSED | LVIS_DROPHILITED)) {
        // The whole cell takes the frame colour and the smaller fill leaves a one-pixel rim. Side
        // rims are kept just at the row's first and last position, so the frame encloses the row,
        // not each cell.
        Fill(dc, cell, m_SkinColors[SKIN_FOCUS_FRAME]);
        CRect inner = cell;
        inner.top += 1;
        inner.bottom -= 1;
        if (position == 0)
            inner.left += 1;
        if (position == columns - 1)
            inner.right -= 1;
        COLORREF fill = selected ? m_SkinColors[SKIN_SELECTED_BACKGROUND] : GetBkColor();
        Fill(dc, inner, fill);
        if (delta != 0 && position < columns - 1)
            Fill(dc, CRect(cell.right - 1, cell.top + 1, cell.right, cell.bottom - 1), fill + delta);
        ::SetTextColor(dc, m_SkinColors[SKIN_FOCUS_TEXT]);
    } else {
        COLORREF fill = selected ? m_SkinColors[SKIN_SELECTED_BACKGROUND] : GetBkColor();
        Fill(dc, cell, fill);
        if (delta != 0) {
            // Plain integer addition on the COLORREF: fill 0x202020 and delta 0x101010 give
            // 0x303030. A channel that passes 255 carries into the next one.
            Fill(dc, CRect(cell.left, cell.bottom - 1, cell.right, cell.bottom), fill + delta);
            Fill(dc, CRect(cell.right - 1, cell.top, cell.right, cell.bottom), fill + delta);
        }
        ::SetTextColor(dc, m_SkinColors[selected ? SKIN_SELECTED_TEXT : SKIN_TEXT]);
    }

    // An override that returns true has drawn the content itself; font, text colour and background
    // are already in place for it.
    if (!DrawItem(row, column, dc, &cell, 0, 0)) {
        char text[256] = {};
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_INDENT;
        item.iItem = row;
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 255;
        GetItem(&item);
        HIMAGELIST small = reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, LVSIL_SMALL));
        // Indent 2 puts the text 2 * 16 + 3 = 35 pixels from the cell's left edge, or 51 in the
        // leftmost position when there is a small image list.
        int textLeft = cell.left + item.iIndent * 16 + 3;
        if (small && position == 0) {
            if (column == 0)
                ImageList_Draw(small, item.iImage, dc, 1 - scroll, cell.top + 1, ILD_TRANSPARENT);
            textLeft += 16;
        }
        CRect textRect(textLeft, cell.top, cell.right, cell.bottom);
        // GetItem may point pszText at another buffer, so the text is read from there instead of
        // from the local array.
        DrawTextA(dc, item.pszText ? item.pszText : "", -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    // BitBlt reads its source in logical coordinates, so the origin must be back at zero.
    SetViewportOrgEx(dc, 0, 0, nullptr);
    BitBlt(target, cell.left, cell.top, cell.Width(), cell.Height(), dc, 0, 0, SRCCOPY);
}
