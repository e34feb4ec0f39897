/*
 * Draws each row from its text and item data, in steps that depend on the action Windows reports.
 * DrawItem fills the row when it is drawn whole or its selection changes, adds or wipes the focus
 * frame, and then puts picture and text on top whatever the action was. The space behind the rows
 * gets its brush through OnChildNotify, and WindowProc keeps Windows from painting the frame. The
 * setters store their values and invalidate an existing window.
 */
#include "CTXListBox.h"

IMPLEMENT_DYNAMIC(CTXListBox, CListBox)

namespace {
// Only the first list box of the process asks for its frame again.
bool g_framesRecalculated = false;
}  // namespace

void CTXListBox::PreSubclassWindow()
{
    // Colours and image size set before the window is attached are overwritten here, so the owner
    // sets them afterwards. Only the background brush and the stretch flag survive.
    m_nItemHeight = 18;
    m_selectedTextColor = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_textColor = ::GetSysColor(COLOR_WINDOWTEXT);
    m_selectionColor = ::GetSysColor(COLOR_HIGHLIGHT);
    m_nImageWidth = m_nImageHeight = 16;
    CListBox::PreSubclassWindow();
    // The items were measured when the window was made.
    ::SendMessageA(m_hWnd, LB_SETITEMHEIGHT, 0, m_nItemHeight);
}

int CTXListBox::AddItem(DWORD_PTR data, const char* text)
{
    int index = AddString(text);
    if (index == LB_ERR || index == LB_ERRSPACE)
        return index;
    SetItemData(index, data);
    return index;
}

void CTXListBox::SetColors(COLORREF text, COLORREF selectedText)
{
    m_textColor = text;
    m_selectedTextColor = selectedText;
    if (GetSafeHwnd())
        Invalidate();
}

void CTXListBox::SetBackgroundColors(COLORREF background, COLORREF selection)
{
    // CreateSolidBrush needs an empty object, so the old brush is deleted first.
    m_background.DeleteObject();
    m_background.CreateSolidBrush(background);
    m_selectionColor = selection;
    if (GetSafeHwnd())
        Invalidate();
}

void CTXListBox::SetImageSize(int width, int height)
{
    // Stretching is turned on even when the size is not positive and the old box stays. The row
    // height does not follow the box.
    m_bStretch = 1;
    if (width > 0 && height > 0) {
        m_nImageWidth = static_cast<short>(width);
        m_nImageHeight = static_cast<short>(height);
    }
    if (GetSafeHwnd())
        Invalidate();
}

int CTXListBox::TextIndent(DWORD_PTR data) const
{
    // With a 16 pixel box the text starts at 26: 5 before the picture, 16 for it and 5 after it.
    return data == 0 ? 5 : m_nImageWidth + 10;
}

void CTXListBox::MeasureItem(LPMEASUREITEMSTRUCT item)
{
    item->itemHeight = static_cast<UINT>(m_nItemHeight);
}

void CTXListBox::DrawItem(LPDRAWITEMSTRUCT item)
{
    if (item->itemID == static_cast<UINT>(-1) || static_cast<int>(item->itemID) >= GetCount())
        return;
    HDC dc = item->hDC;
    RECT rect = item->rcItem;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    // A whole redraw paints the state as a selection change would.
    const bool selectionDrawn = (item->itemAction & (ODA_SELECT | ODA_DRAWENTIRE)) != 0;
    if (selectionDrawn) {
        if (selected) {
            HBRUSH brush = ::CreateSolidBrush(m_selectionColor);
            ::FillRect(dc, &rect, brush);
            ::DeleteObject(brush);
        } else if (m_background.GetSafeHandle()) {
            ::FillRect(dc, &rect, static_cast<HBRUSH>(m_background.GetSafeHandle()));
        }
    }
    COLORREF colour = selected ? m_selectedTextColor : m_textColor;
    // A focus change alone skips the fill above, so the frame goes straight onto the selected row.
    if ((item->itemAction & ODA_FOCUS) && selected) {
        if (item->itemState & ODS_FOCUS) {
            HPEN white = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 255)), black = ::CreatePen(PS_SOLID, 1, 0);
            HGDIOBJ old = ::SelectObject(dc, white);
            ::MoveToEx(dc, rect.left, rect.bottom - 1, nullptr);
            ::LineTo(dc, rect.left, rect.top);
            ::LineTo(dc, rect.right - 1, rect.top);
            ::SelectObject(dc, black);
            ::LineTo(dc, rect.right - 1, rect.bottom - 1);
            ::LineTo(dc, rect.left, rect.bottom - 1);
            ::SelectObject(dc, old);
            ::DeleteObject(white);
            ::DeleteObject(black);
        } else {
            // Refilling the row wipes the focus frame; picture and text are drawn again below.
            HBRUSH brush = ::CreateSolidBrush(m_selectionColor);
            ::FillRect(dc, &rect, brush);
            ::DeleteObject(brush);
        }
    }
    if (item->itemState & ODS_DISABLED)
        colour = ::GetSysColor(COLOR_BTNSHADOW);

    const DWORD_PTR data = item->itemData;
    // The bitmap is loaded and freed at each draw. If it cannot be loaded, the text keeps its
    // indent.
    if (data > 1) {
        HBITMAP bitmap = ::LoadBitmapA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(data));
        if (bitmap) {
            HDC cells = ::CreateCompatibleDC(dc);
            HGDIOBJ old = ::SelectObject(cells, bitmap);
            // Without stretching, a 32 × 32 bitmap in a 16 × 16 box shows just its upper left
            // quarter; stretched, it shows whole.
            if (m_bStretch) {
                BITMAP info = {};
                ::GetObjectA(bitmap, sizeof info, &info);
                ::StretchBlt(dc, rect.left + 5, rect.top, m_nImageWidth, m_nImageHeight, cells, 0, 0, info.bmWidth,
                             info.bmHeight, SRCCOPY);
            } else {
                ::BitBlt(dc, rect.left + 5, rect.top, m_nImageWidth, m_nImageHeight, cells, 0, 0, SRCCOPY);
            }
            ::SelectObject(cells, old);
            ::DeleteDC(cells);
            ::DeleteObject(bitmap);
        }
    }
    CString text;
    GetText(static_cast<int>(item->itemID), text);
    RECT area = rect;
    area.left += TextIndent(data);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, colour);
    ::DrawTextA(dc, text, -1, &area, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

BOOL CTXListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // MFC hands the parent's colour request back to the list. TRUE answers it with this brush,
    // which Windows uses behind the rows; with no brush the base class decides.
    if (message == WM_CTLCOLORLISTBOX) {
        HBRUSH brush;
        if (IsWindowEnabled()) {
            brush = static_cast<HBRUSH>(m_background.GetSafeHandle());
        } else {
            if (!m_disabledBrush.GetSafeHandle())
                m_disabledBrush.CreateSolidBrush(::GetSysColor(COLOR_INACTIVEBORDER));
            brush = static_cast<HBRUSH>(m_disabledBrush.GetSafeHandle());
        }
        if (brush) {
            if (result)
                *result = reinterpret_cast<LRESULT>(brush);
            return TRUE;
        }
    }
    return CListBox::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CTXListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCPAINT:
        if (!g_framesRecalculated) {
            // Set before the call, because SWP_FRAMECHANGED can bring another WM_NCPAINT in here
            // while SetWindowPos is still running.
            g_framesRecalculated = true;
            ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
        }
        return 0;
    case WM_ENABLE: {
        LRESULT result = CListBox::WindowProc(message, wParam, lParam);
        // The enabled state picks the brush in OnChildNotify, so the list has to be drawn again.
        Invalidate();
        return result;
    }
    default:
        break;
    }
    return CListBox::WindowProc(message, wParam, lParam);
}
