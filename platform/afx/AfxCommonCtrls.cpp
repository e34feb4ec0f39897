/*
 * Wraps image lists and the common controls in classes whose methods mostly fill a Win32 record
 * and send it to the control's window. Image lists are tracked in one handle map, which tells a
 * CImageList that owns its handle from a temporary wrapper made for a handle found elsewhere.
 * Controls exchange image lists as bare handles, so the getters and setters go through
 * GetSafeHandle on the way in and FromHandle on the way out. Tooltip calls share FillToolInfo,
 * because a tool is found again only by the same window and id pair it was added with.
 */
#include "AfxCommonCtrls.h"

#include "AfxControls.h"
#include "AfxGdi.h"
#include "AfxHandleMap.h"
#include "AfxOwnerDraw.h"
#include "AfxWinState.h"

// ---- CImageList ------------------------------------------------------------------------------

namespace {
// Handed to the map to wrap a foreign handle. It sets the member directly instead of calling
// Attach, which would register the wrapper as the permanent owner.
CImageList* NewTempImageList(HIMAGELIST h)
{
    CImageList* p = new CImageList;
    p->m_hImageList = h;
    return p;
}
// Clears the handle so that the temporary no longer refers to the list; the list itself is not
// destroyed.
void DetachTempImageList(CImageList* p)
{
    p->m_hImageList = NULL;
}

CAfxHandleMap<CImageList, HIMAGELIST>& ImageListMap()
{
    // The map is allocated once and never deleted, so it still exists when CImageList objects with
    // static lifetime are destroyed at exit.
    static auto* s_map = new CAfxHandleMap<CImageList, HIMAGELIST>(NewTempImageList, DetachTempImageList);
    return *s_map;
}
}  // namespace

// Image lists cannot be tested for validity: their temporaries all go.
void AfxTrimTempImageLists()
{
    ImageListMap().TrimTemporary(nullptr);
}

IMPLEMENT_DYNAMIC(CImageList, CObject)

CImageList::CImageList() : m_hImageList(NULL) {}

CImageList::~CImageList()
{
    // Only the object registered as permanent destroys the list. A temporary wrapper holds a
    // handle that belongs to someone else.
    if (m_hImageList != NULL && ImageListMap().LookupPermanent(m_hImageList) == this)
        DeleteImageList();
}

// May hand out a temporary wrapper, which AfxTrimTempImageLists discards; keep the handle rather
// than this pointer for later use.
CImageList* CImageList::FromHandle(HIMAGELIST hImageList)
{
    return ImageListMap().FromHandle(hImageList);
}

CImageList* CImageList::FromHandlePermanent(HIMAGELIST hImageList)
{
    return ImageListMap().LookupPermanent(hImageList);
}

HIMAGELIST CImageList::GetSafeHandle() const
{
    const CImageList* self = this;
    // The empty asm statement claims to change self, so the compiler cannot conclude that it is
    // non-null, as it may for this, and drop the test below. The SetImageList methods rely on that
    // test to turn a null pointer into a NULL handle.
    __asm__("" : "+r"(self));
    return self == nullptr ? NULL : self->m_hImageList;
}

// Refuses a null handle and an object that already holds a list. The member is set only after the
// map has accepted the pair, so a refusal leaves the object as it was.
BOOL CImageList::Attach(HIMAGELIST hImageList)
{
    if (hImageList == NULL || m_hImageList != NULL)
        return FALSE;
    if (!ImageListMap().SetPermanent(hImageList, this))
        return FALSE;
    m_hImageList = hImageList;
    return TRUE;
}

// Gives up ownership without destroying the list: from here on the caller must destroy the
// returned handle, which is NULL if there was none.
HIMAGELIST CImageList::Detach()
{
    HIMAGELIST hImageList = m_hImageList;
    if (hImageList != NULL)
        ImageListMap().RemovePermanent(hImageList, this);
    m_hImageList = NULL;
    return hImageList;
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
{
    // A failed creation yields NULL, which Attach reports as FALSE.
    return Attach(::ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
{
    return Create(MAKEINTRESOURCEA(nBitmapID), cx, nGrow, crMask);
}

BOOL CImageList::Create(LPCSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask)
{
    // cx is the width of one image; the height and number of images follow from the bitmap. A
    // bitmap 64 pixels wide with cx 16 gives 4 images.
    return Attach(::ImageList_LoadImageA(AfxGetResourceHandle(), lpszBitmapID, cx, nGrow, crMask, IMAGE_BITMAP,
                                         LR_CREATEDIBSECTION));
}

BOOL CImageList::DeleteImageList()
{
    if (m_hImageList == NULL)
        return FALSE;
    // Detaching comes first, so the map no longer holds the handle when it is destroyed; Windows
    // may give the same value to a later list.
    return ::ImageList_Destroy(Detach());
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle)
{
    return ::ImageList_Draw(m_hImageList, nImage, pDC->GetSafeHdc(), pt.x, pt.y, nStyle);
}

// ---- CSliderCtrl, CProgressCtrl ----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // Like the other controls here, this is a plain CWnd created on a system window class, with no
    // window text.
    return CWnd::Create(TRACKBAR_CLASSA, NULL, dwStyle, rect, pParentWnd, nID);
}

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(PROGRESS_CLASSA, NULL, dwStyle, rect, pParentWnd, nID);
}

// ---- CHeaderCtrl ---------------------------------------------------------------------------------------

BOOL CHeaderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_HEADERA, NULL, dwStyle, rect, pParentWnd, nID);
}

// Returns the list that was set before. A null pImageList removes the current one.
CImageList* CHeaderCtrl::SetImageList(CImageList* pImageList)
{
    return CImageList::FromHandle((HIMAGELIST)SendMessage(HDM_SETIMAGELIST, 0, (LPARAM)pImageList->GetSafeHandle()));
}

CImageList* CHeaderCtrl::GetImageList() const
{
    return CImageList::FromHandle((HIMAGELIST)SendMessage(HDM_GETIMAGELIST));
}

// Draws nothing by default; a derived class that uses owner-drawn items supplies the painting.
void CHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The base class goes first, and the owner-draw helper sees the message only if the base
    // returned FALSE.
    return CWnd::OnChildNotify(message, wParam, lParam, pResult) || AfxDrawItemNotify(this, message, lParam, pResult);
}

// ---- CListCtrl -----------------------------------------------------------------------------------------

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_LISTVIEWA, NULL, dwStyle, rect, pParentWnd, nID);
}

int CListCtrl::InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = const_cast<LPSTR>(lpszColumnHeading != NULL ? lpszColumnHeading : "");
    column.fmt = nFormat;
    // -1 means not given: the mask bit stays clear and the control ignores the field. A width of
    // 100 with nSubItem -1 sends the text, format and width only.
    if (nWidth != -1) {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &column);
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
    return static_cast<CHeaderCtrl*>(CWnd::FromHandle((HWND)SendMessage(LVM_GETHEADER)));
}

int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem)
{
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.pszText = const_cast<LPSTR>(lpszItem != NULL ? lpszItem : "");
    // The result is the row actually used, which can differ from nItem when the control sorts its
    // items.
    return InsertItem(&item);
}

int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem, int nImage)
{
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = nItem;
    item.pszText = const_cast<LPSTR>(lpszItem != NULL ? lpszItem : "");
    item.iImage = nImage;
    return InsertItem(&item);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    // The control copies at most the buffer size: grow until the text fits.
    CString text;
    for (int nLen = 256;; nLen *= 2) {
        LVITEMA item = {};
        item.iSubItem = nSubItem;
        item.cchTextMax = nLen;
        item.pszText = text.GetBufferSetLength(nLen);
        // The message returns the number of characters copied, without the terminator. A result of
        // nLen - 1 may mean truncation, so the buffer doubles: 300 characters fill 255 of the
        // first 256, then fit in 512. At 0x100000 the loop takes what it got.
        int nCopied = (int)SendMessage(LVM_GETITEMTEXTA, (WPARAM)nItem, (LPARAM)&item);
        if (nCopied < nLen - 1 || nLen >= 0x100000) {
            text.ReleaseBuffer(nCopied < 0 ? 0 : nCopied);
            return text;
        }
    }
}

// Makes a single pass into the caller's buffer: nLen includes the terminator, and longer text is
// cut off.
int CListCtrl::GetItemText(int nItem, int nSubItem, LPSTR lpszText, int nLen) const
{
    LVITEMA item = {};
    item.iSubItem = nSubItem;
    item.cchTextMax = nLen;
    item.pszText = lpszText;
    return (int)SendMessage(LVM_GETITEMTEXTA, (WPARAM)nItem, (LPARAM)&item);
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR lpszText)
{
    LVITEMA item = {};
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPSTR>(lpszText != NULL ? lpszText : "");
    return (BOOL)SendMessage(LVM_SETITEMTEXTA, (WPARAM)nItem, (LPARAM)&item);
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    // 0 stands for a failed query as well as for a stored 0, so callers cannot tell the two apart.
    return GetItem(&item) ? (DWORD_PTR)item.lParam : 0;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    item.lParam = (LPARAM)dwData;
    return SetItem(&item);
}

// Changes only the bits set in nMask: nState 0 with LVIS_SELECTED deselects a row and leaves its
// focus alone. Row -1 applies the change to all rows.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEMA item = {};
    item.stateMask = nMask;
    item.state = nState;
    return (BOOL)SendMessage(LVM_SETITEMSTATE, (WPARAM)nItem, (LPARAM)&item);
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const
{
    // The message reads from left which part of the item is wanted, then overwrites the whole
    // rectangle.
    lpRect->left = (LONG)nCode;
    return (BOOL)SendMessage(LVM_GETITEMRECT, (WPARAM)nItem, (LPARAM)lpRect);
}

BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, RECT& ref) const
{
    // The rectangle carries the request in: top holds the column, left the part wanted. Both are
    // replaced by the result.
    ref.top = iSubItem;
    ref.left = nArea;
    return (BOOL)SendMessage(LVM_GETSUBITEMRECT, (WPARAM)iItem, (LPARAM)&ref);
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
    // Positions are row + 1, so that 0 (null) ends the walk.
    return (POSITION)(INT_PTR)(GetNextItem(-1, LVNI_SELECTED) + 1);
}

// Looks up the following row before returning this one. With rows 2 and 5 selected, pos goes 3, 6,
// 0 while the calls return 2 and 5. Deselecting the returned row does not disturb the walk, but
// deleting it shifts the rows that pos counts. pos must not be null on entry.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const
{
    int nRow = (int)(INT_PTR)pos - 1;
    pos = (POSITION)(INT_PTR)(GetNextItem(nRow, LVNI_SELECTED) + 1);
    return nRow;
}

// pt is in client coordinates. The result is -1 when no item is hit, and the flags then tell where
// the point lies.
int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    LVHITTESTINFO info = {};
    info.pt = pt;
    int nItem = (int)SendMessage(LVM_HITTEST, 0, (LPARAM)&info);
    if (pFlags != nullptr)
        *pFlags = info.flags;
    return nItem;
}

CEdit* CListCtrl::EditLabel(int nItem)
{
    return static_cast<CEdit*>(CWnd::FromHandle((HWND)SendMessage(LVM_EDITLABELA, (WPARAM)nItem)));
}

CImageList* CListCtrl::GetImageList(int nImageList) const
{
    return CImageList::FromHandle((HIMAGELIST)SendMessage(LVM_GETIMAGELIST, (WPARAM)nImageList));
}

// Without the LVS_SHAREIMAGELISTS style a list view destroys its image lists along with itself. A
// CImageList that still owns the handle therefore needs that style, or must be detached.
CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType)
{
    return CImageList::FromHandle(
        (HIMAGELIST)SendMessage(LVM_SETIMAGELIST, (WPARAM)nImageListType, (LPARAM)pImageList->GetSafeHandle()));
}

void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return CWnd::OnChildNotify(message, wParam, lParam, pResult) || AfxDrawItemNotify(this, message, lParam, pResult);
}

// ---- CTreeCtrl -------------------------------------------------------------------------------------------

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_TREEVIEWA, NULL, dwStyle, rect, pParentWnd, nID);
}

HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                                UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    TVINSERTSTRUCTA insert = {};
    insert.hParent = hParent;
    insert.hInsertAfter = hInsertAfter;
    // Every field is filled below, but the control reads only those named in nMask. The short
    // overloads can therefore pass 0 for the rest.
    insert.item.mask = nMask;
    insert.item.pszText = const_cast<LPSTR>(lpszItem != NULL ? lpszItem : "");
    insert.item.iImage = nImage;
    insert.item.iSelectedImage = nSelectedImage;
    insert.item.state = nState;
    insert.item.stateMask = nStateMask;
    insert.item.lParam = lParam;
    return InsertItem(&insert);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter)
{
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0, hParent,
                      hInsertAfter);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const
{
    TVITEMA item = {};
    item.mask = TVIF_CHILDREN | TVIF_HANDLE;
    item.hItem = hItem;
    // Reports the item's cChildren value, which a program can set by itself, so it may be TRUE
    // before a child has been inserted. A failed query counts as no children.
    return GetItem(&item) && item.cChildren != 0;
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const
{
    CString text;
    for (int nLen = 256;; nLen *= 2) {
        TVITEMA item = {};
        item.mask = TVIF_TEXT | TVIF_HANDLE;
        item.hItem = hItem;
        item.cchTextMax = nLen;
        item.pszText = text.GetBufferSetLength(nLen);
        // Unlike the list view's message, this one returns only success or failure, so the length
        // has to be taken from the text itself.
        if (!GetItem(&item)) {
            text.ReleaseBuffer(0);
            return text;
        }
        // The control may point pszText at its own text instead of copying.
        if (item.pszText != text.GetString()) {
            // The text is copied out before the unused buffer is released as empty.
            CString own = item.pszText != NULL ? item.pszText : "";
            text.ReleaseBuffer(0);
            return own;
        }
        // Without an argument, the length is found from the terminator. Text that fills the buffer
        // to nLen - 1 may be cut, so the loop tries again at twice the size, up to 0x100000.
        text.ReleaseBuffer();
        if (text.GetLength() < nLen - 1 || nLen >= 0x100000)
            return text;
    }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCSTR lpszItem)
{
    TVITEMA item = {};
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = hItem;
    item.pszText = const_cast<LPSTR>(lpszItem != NULL ? lpszItem : "");
    return SetItem(&item);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const
{
    TVITEMA item = {};
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = hItem;
    // As in the list view, 0 can mean either a failed query or a stored 0.
    return GetItem(&item) ? (DWORD_PTR)item.lParam : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData)
{
    TVITEMA item = {};
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = hItem;
    item.lParam = (LPARAM)dwData;
    return SetItem(&item);
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const
{
    // Masked again so that the caller sees no state bit it did not ask for.
    return (UINT)SendMessage(TVM_GETITEMSTATE, (WPARAM)hItem, (LPARAM)nStateMask) & nStateMask;
}

// Only bits in nStateMask change: TVIS_BOLD in both arguments makes the item bold, and nState 0
// with the same mask undoes it without collapsing the item.
BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask)
{
    TVITEMA item = {};
    item.mask = TVIF_STATE | TVIF_HANDLE;
    item.hItem = hItem;
    item.state = nState;
    item.stateMask = nStateMask;
    return SetItem(&item);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const
{
    TVITEMA item = {};
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    item.hItem = hItem;
    // On failure both output arguments keep the caller's values.
    if (!GetItem(&item))
        return FALSE;
    nImage = item.iImage;
    nSelectedImage = item.iSelectedImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage)
{
    TVITEMA item = {};
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    item.hItem = hItem;
    item.iImage = nImage;
    item.iSelectedImage = nSelectedImage;
    return SetItem(&item);
}

// The message expects the item handle in the first bytes of the rectangle and then writes the
// result over it, so lpRect is both input and output. FALSE means the item is not visible, for
// example under a collapsed parent. bTextOnly limits the result to the label instead of the whole
// line.
BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const
{
    *reinterpret_cast<HTREEITEM*>(lpRect) = hItem;
    return (BOOL)SendMessage(TVM_GETITEMRECT, (WPARAM)bTextOnly, (LPARAM)lpRect);
}

// Returns NULL when the point, in client coordinates, hits no item; pFlags may be null.
HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    TVHITTESTINFO info = {};
    info.pt = pt;
    HTREEITEM hItem = (HTREEITEM)SendMessage(TVM_HITTEST, 0, (LPARAM)&info);
    if (pFlags != nullptr)
        *pFlags = info.flags;
    return hItem;
}

CImageList* CTreeCtrl::GetImageList(int nImageList) const
{
    return CImageList::FromHandle((HIMAGELIST)SendMessage(TVM_GETIMAGELIST, (WPARAM)nImageList));
}

// Unlike a list view, a tree view does not destroy its image list, so the owner must keep it alive
// while the control uses it and free it afterwards.
CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageListType)
{
    return CImageList::FromHandle(
        (HIMAGELIST)SendMessage(TVM_SETIMAGELIST, (WPARAM)nImageListType, (LPARAM)pImageList->GetSafeHandle()));
}

// ---- CToolTipCtrl ------------------------------------------------------------------------------------------

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle)
{
    // dwStyle can only add to the fixed styles. TTS_NOPREFIX keeps ampersands in the text, and
    // TTS_ALWAYSTIP shows tips even while the owner window is inactive.
    return CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, TOOLTIPS_CLASSA, NULL,
                    WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, pParentWnd->GetSafeHwnd(), NULL);
}

// Builds the identity of a tool, the pair hwnd and uId, for every call below. Control H in dialog
// D becomes (D, H); tool 7 on window W becomes (W, 7). The parent is looked up on each call, so a
// window moved to another parent no longer matches the tool added before.
void CToolTipCtrl::FillToolInfo(TOOLINFOA& ti, CWnd* pWnd, UINT_PTR nIDTool)
{
    ZeroMemory(&ti, sizeof ti);
    // The size of the record without the newest fields: older comctl32
    // versions refuse larger ones.
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    HWND hWnd = pWnd->GetSafeHwnd();
    ti.hwnd = hWnd;
    if (nIDTool == 0) {
        // A whole-window tool is named by its handle; the window that answers
        // for it (the text callback, the notifications) is its parent, as for
        // a control in a dialog.  A window without a parent answers itself.
        HWND hParent = ::GetParent(hWnd);
        if (hParent != NULL)
            ti.hwnd = hParent;
        // TTF_SUBCLASS lets the tooltip watch the tool window's mouse messages itself, so nobody
        // has to relay them.
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        ti.uId = (UINT_PTR)hWnd;
    } else {
        ti.uFlags = TTF_SUBCLASS;
        ti.uId = nIDTool;
    }
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool)
{
    TOOLINFOA ti;
    FillToolInfo(ti, pWnd, nIDTool);
    // A tool with an id and no rectangle covers the client area as it is now; later resizing needs
    // SetToolRect. A whole-window tool needs no rectangle, as TTF_IDISHWND makes the control
    // ignore it.
    if (lpRectTool != NULL) {
        ti.rect = *lpRectTool;
    } else if (nIDTool != 0) {
        ::GetClientRect(ti.hwnd, &ti.rect);
    }
    // Used only when the text is a string resource id, which is then loaded from this module.
    ti.hinst = AfxGetResourceHandle();
    ti.lpszText = const_cast<LPSTR>(lpszText);
    return (BOOL)SendMessage(TTM_ADDTOOLA, 0, (LPARAM)&ti);
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool)
{
    // The id travels inside the pointer argument, so both forms share one path; the tooltip
    // recognises it as a resource id.
    return AddTool(pWnd, MAKEINTRESOURCEA(nIDText), lpRectTool, nIDTool);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool)
{
    TOOLINFOA ti;
    // Deleting needs the identity alone, so nIDTool must be the value given to AddTool, 0 for a
    // whole window.
    FillToolInfo(ti, pWnd, nIDTool);
    SendMessage(TTM_DELTOOLA, 0, (LPARAM)&ti);
}

void CToolTipCtrl::UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool)
{
    TOOLINFOA ti;
    FillToolInfo(ti, pWnd, nIDTool);
    // As in AddTool, the module matters only for text given as a resource id, which the overload
    // below passes.
    ti.hinst = AfxGetResourceHandle();
    ti.lpszText = const_cast<LPSTR>(lpszText);
    SendMessage(TTM_UPDATETIPTEXTA, 0, (LPARAM)&ti);
}

void CToolTipCtrl::UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool)
{
    UpdateTipText(MAKEINTRESOURCEA(nIDText), pWnd, nIDTool);
}

void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect)
{
    TOOLINFOA ti;
    FillToolInfo(ti, pWnd, nIDTool);
    // lpRect must not be null here, unlike in AddTool. The new area matters only for tools added
    // with a nonzero id.
    ti.rect = *lpRect;
    SendMessage(TTM_NEWTOOLRECTA, 0, (LPARAM)&ti);
}
