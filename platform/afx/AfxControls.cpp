/*
 * Implements the parts of the standard control wrappers that are more than one message. Each
 * Create passes the system window class name to CWnd::Create. Owner-draw requests arrive through
 * OnChildNotify, which tries the base class first and then a helper that dispatches to the
 * control's virtual methods. The rest adapts awkward Windows results: item text is fetched by
 * length and then content, an edit line gets its terminator, and the scroll limit is derived from
 * range and page.
 */
#include "AfxControls.h"

#include "AfxOwnerDraw.h"

IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

namespace {
// Shared by combo and list boxes, which differ only in message numbers. Both messages go to the
// same window, so the index must stay valid between them.
void ItemText(HWND hWnd, UINT nLenMsg, UINT nTextMsg, int nIndex, CString& rString)
{
    // Cleared first, so a bad index yields an empty string instead of the caller's old text.
    rString.Empty();
    int nLen = (int)::SendMessageA(hWnd, nLenMsg, (WPARAM)nIndex, 0);
    if (nLen < 0)
        return;  // CB_ERR / LB_ERR: no such item
    ::SendMessageA(hWnd, nTextMsg, (WPARAM)nIndex, (LPARAM)rString.GetBufferSetLength(nLen));
    // Sets the length from the terminator, since the length message may report more characters
    // than the text has.
    rString.ReleaseBuffer();
}
}  // namespace

// ---- CButton -----------------------------------------------------------------------------

BOOL CButton::Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create("BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
}

// Does nothing by default: an owner-drawn button stays blank unless a derived class overrides this
// or handles the reflected message.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The order matters: when the base class reports the message as handled, || skips the helper
    // and DrawItem isn't reached.
    return CWnd::OnChildNotify(message, wParam, lParam, pResult) || AfxDrawItemNotify(this, message, lParam, pResult);
}

// ---- CStatic ------------------------------------------------------------------------------

BOOL CStatic::Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create("STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
}

void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return CWnd::OnChildNotify(message, wParam, lParam, pResult) || AfxDrawItemNotify(this, message, lParam, pResult);
}

// ---- CEdit -----------------------------------------------------------------------------------

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create("EDIT", NULL, dwStyle, rect, pParentWnd, nID);
}

int CEdit::GetLine(int nIndex, LPSTR lpszBuffer, int nMaxLength) const
{
    if (lpszBuffer == NULL || nMaxLength <= 0)
        return 0;
    // With nMaxLength 1 the two-byte size word wouldn't fit in the buffer.
    if (nMaxLength < (int)sizeof(WORD)) {
        // The control reads the buffer size from its first word.
        lpszBuffer[0] = '\0';
        return 0;
    }
    *reinterpret_cast<WORD*>(lpszBuffer) = (WORD)(nMaxLength - 1);
    // For a 10-byte buffer the size word is 9, so index 9 stays free for the terminator.
    int nCopied = (int)SendMessage(EM_GETLINE, (WPARAM)nIndex, (LPARAM)lpszBuffer);
    if (nCopied < 0)
        nCopied = 0;
    if (nCopied > nMaxLength - 1)
        nCopied = nMaxLength - 1;
    lpszBuffer[nCopied] = '\0';
    return nCopied;
}

// ---- owner-drawn list controls ------------------------------------------------------------------

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create("COMBOBOX", NULL, dwStyle, rect, pParentWnd, nID);
}

void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    ItemText(m_hWnd, CB_GETLBTEXTLEN, CB_GETLBTEXT, nIndex, rString);
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CComboBox::CompareItem(LPCOMPAREITEMSTRUCT)
{
    // Zero means equal, so sorted owner-drawn boxes without strings need an override to get a real
    // order.
    return 0;
}
void CComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return CWnd::OnChildNotify(message, wParam, lParam, pResult) || AfxOwnerDrawNotify(this, message, lParam, pResult);
}

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create("LISTBOX", NULL, dwStyle, rect, pParentWnd, nID);
}

void CListBox::GetText(int nIndex, CString& rString) const
{
    ItemText(m_hWnd, LB_GETTEXTLEN, LB_GETTEXT, nIndex, rString);
}

UINT CListBox::ItemFromPoint(CPoint pt, BOOL& bOutside) const
{
    // The reply packs the index into the low word and the outside flag into the high word.
    DWORD dw = (DWORD)SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y));
    bOutside = HIWORD(dw) != 0;
    return LOWORD(dw);
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT)
{
    return 0;
}
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return CWnd::OnChildNotify(message, wParam, lParam, pResult) || AfxOwnerDrawNotify(this, message, lParam, pResult);
}

// ---- CScrollBar ------------------------------------------------------------------------------------

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create("SCROLLBAR", NULL, dwStyle, rect, pParentWnd, nID);
}

int CScrollBar::GetScrollLimit() const
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    if (!::GetScrollInfo(m_hWnd, SB_CTL, &info))
        return 0;
    // The page occupies the end of the range: 0 to 99 with page 10 gives 99 - 9 = 90.
    int nLimit = info.nMax - (info.nPage > 0 ? (int)info.nPage - 1 : 0);
    // A page larger than the range would fall below the minimum: 0 to 4 with page 10 gives -5,
    // returned as 0.
    return nLimit < info.nMin ? info.nMin : nLimit;
}
