// Wrappers of the common controls: CSliderCtrl, CProgressCtrl, CHeaderCtrl,
// CListCtrl, CTreeCtrl, CToolTipCtrl, and the image list CImageList.
//
// As with the standard controls, the window wrappers add no data to CWnd.
// Call InitCommonControls (or InitCommonControlsEx) before a dialog that
// holds them is created.  CImageList owns its list once Create or Attach
// gave it one (DeleteImageList / Detach); FromHandle gives a temporary
// holder that is deleted when the message loop is idle.
#pragma once

#include "AfxWnd.h"

#include <commctrl.h>

class CEdit;

// Holds one HIMAGELIST, and the inline methods forward to the matching ImageList_ function. They
// pass the handle on without testing it, so Create or Attach has to succeed before they are of
// use.
class CImageList : public CObject {
    DECLARE_DYNAMIC(CImageList)

public:
    CImageList();
    ~CImageList() override;
    // Copying is disabled because two objects holding the same HIMAGELIST would each act as its
    // owner and delete it.
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    HIMAGELIST m_hImageList;

    // The result may be a temporary holder, so use it within the current message and don't store
    // the pointer. Store the HIMAGELIST instead.
    static CImageList* FromHandle(HIMAGELIST hImageList);
    static CImageList* FromHandlePermanent(HIMAGELIST hImageList);
    BOOL Attach(HIMAGELIST hImageList);
    HIMAGELIST Detach();
    HIMAGELIST GetSafeHandle() const;
    // Lets the object be passed where an HIMAGELIST is expected. The handle is only lent: the
    // object still holds it afterwards.
    operator HIMAGELIST() const { return GetSafeHandle(); }

    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    // A list from a bitmap resource (AfxGetResourceHandle) of images cx wide.
    BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
    BOOL Create(LPCSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask);
    BOOL DeleteImageList();

    int GetImageCount() const { return ::ImageList_GetImageCount(m_hImageList); }
    // Growing the list this way creates slots without pictures, which must then be filled through
    // Replace. Shrinking drops the images at the end.
    BOOL SetImageCount(UINT uNewCount) { return ::ImageList_SetImageCount(m_hImageList, uNewCount); }
    // The bitmap may hold several images side by side, and their number follows from its width: 64
    // pixels in a list of 16-pixel images adds four. Returns the index of the first new image, or
    // -1 on failure. The pixels are copied, so the caller still has to delete both bitmaps.
    int Add(HBITMAP hbmImage, HBITMAP hbmMask) { return ::ImageList_Add(m_hImageList, hbmImage, hbmMask); }
    // Builds the mask from the bitmap itself: pixels of colour crMask become transparent. That
    // needs a list created with ILC_MASK.
    int Add(HBITMAP hbmImage, COLORREF crMask) { return ::ImageList_AddMasked(m_hImageList, hbmImage, crMask); }
    // Index -1 makes ImageList_ReplaceIcon append instead of replace. The icon is copied, so the
    // caller keeps ownership of hIcon, and the result is the new index or -1.
    int Add(HICON hIcon) { return ::ImageList_ReplaceIcon(m_hImageList, -1, hIcon); }
    // Returns the image index, or -1 on failure, while the bitmap overload below returns a BOOL.
    // Passing -1 as nImage would append an image.
    int Replace(int nImage, HICON hIcon) { return ::ImageList_ReplaceIcon(m_hImageList, nImage, hIcon); }
    BOOL Replace(int nImage, HBITMAP hbmImage, HBITMAP hbmMask)
    {
        return ::ImageList_Replace(m_hImageList, nImage, hbmImage, hbmMask);
    }
    // Later images move down by one: after Remove(2), the former image 3 is image 2. Image numbers
    // stored in list or tree items have to be adjusted to match.
    BOOL Remove(int nImage) { return ::ImageList_Remove(m_hImageList, nImage); }
    // Index -1 stands for the whole list. The list itself stays usable and keeps its image size.
    BOOL RemoveAll() { return ::ImageList_Remove(m_hImageList, -1); }
    // Makes a new icon from the image and its mask. The caller owns it and must call DestroyIcon.
    HICON ExtractIcon(int nImage) { return ::ImageList_GetIcon(m_hImageList, nImage, ILD_NORMAL); }
    // Returns the previous colour. CLR_NONE makes ILD_NORMAL drawing use the mask for
    // transparency, while a solid colour fills the masked area.
    COLORREF SetBkColor(COLORREF cr) { return ::ImageList_SetBkColor(m_hImageList, cr); }
    COLORREF GetBkColor() const { return ::ImageList_GetBkColor(m_hImageList); }
    // The bitmap handles returned in pImageInfo belong to the image list and must not be deleted.
    // rcImage tells where the image lies inside them.
    BOOL GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const
    {
        return ::ImageList_GetImageInfo(m_hImageList, nImage, pImageInfo);
    }
    BOOL GetIconSize(int* cx, int* cy) const { return ::ImageList_GetIconSize(m_hImageList, cx, cy); }
    BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle);
    BOOL Draw(HDC hDC, int nImage, POINT pt, UINT nStyle)
    {
        return ::ImageList_Draw(m_hImageList, nImage, hDC, pt.x, pt.y, nStyle);
    }
};

// Thin layer over the trackbar messages. The control holds the range, position and tics, so every
// getter asks the window and needs it to exist.
class CSliderCtrl : public CWnd {
    DECLARE_DYNAMIC(CSliderCtrl)

public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int GetPos() const { return (int)SendMessage(TBM_GETPOS); }
    // The control limits nPos to its range, so set the range first: with a range of 0 to 100,
    // SetPos(150) leaves the thumb at 100.
    void SetPos(int nPos) { SendMessage(TBM_SETPOS, TRUE, nPos); }
    int GetRangeMin() const { return (int)SendMessage(TBM_GETRANGEMIN); }
    int GetRangeMax() const { return (int)SendMessage(TBM_GETRANGEMAX); }
    void GetRange(int& nMin, int& nMax) const
    {
        nMin = GetRangeMin();
        nMax = GetRangeMax();
    }
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE)
    {
        // Two messages are sent because TBM_SETRANGE would pack both ends into 16-bit halves. The
        // first never redraws and the second follows bRedraw, so the slider isn't painted with
        // only one end changed.
        SendMessage(TBM_SETRANGEMIN, FALSE, nMin);
        SendMessage(TBM_SETRANGEMAX, bRedraw, nMax);
    }
    void SetRangeMin(int nMin, BOOL bRedraw = FALSE) { SendMessage(TBM_SETRANGEMIN, bRedraw, nMin); }
    void SetRangeMax(int nMax, BOOL bRedraw = FALSE) { SendMessage(TBM_SETRANGEMAX, bRedraw, nMax); }
    int GetLineSize() const { return (int)SendMessage(TBM_GETLINESIZE); }
    // The line size is the step of the arrow keys; the page size below is the step of Page Up,
    // Page Down and clicks in the channel. Both setters return the previous value.
    int SetLineSize(int nSize) { return (int)SendMessage(TBM_SETLINESIZE, 0, nSize); }
    int GetPageSize() const { return (int)SendMessage(TBM_GETPAGESIZE); }
    int SetPageSize(int nSize) { return (int)SendMessage(TBM_SETPAGESIZE, 0, nSize); }
    // Takes effect only for a slider with the TBS_AUTOTICKS style. Without it, tics are placed one
    // at a time through SetTic.
    void SetTicFreq(int nFreq) { SendMessage(TBM_SETTICFREQ, (WPARAM)nFreq); }
    BOOL SetTic(int nTic) { return (BOOL)SendMessage(TBM_SETTIC, 0, nTic); }
    // The tics at the two ends of the range are kept, as the control creates those itself.
    void ClearTics(BOOL bRedraw = FALSE) { SendMessage(TBM_CLEARTICS, bRedraw); }
    void GetChannelRect(LPRECT lprc) const { SendMessage(TBM_GETCHANNELRECT, 0, (LPARAM)lprc); }
    void GetThumbRect(LPRECT lprc) const { SendMessage(TBM_GETTHUMBRECT, 0, (LPARAM)lprc); }
    // Marks a highlighted part of the channel, which needs the TBS_ENABLESELRANGE style. Only the
    // second message redraws, so both ends change in one repaint.
    void SetSelection(int nMin, int nMax)
    {
        SendMessage(TBM_SETSELSTART, FALSE, nMin);
        SendMessage(TBM_SETSELEND, TRUE, nMax);
    }
    void ClearSel(BOOL bRedraw = FALSE) { SendMessage(TBM_CLEARSEL, bRedraw); }
};

// The control holds the range, position and step. Set the range before the position, since
// positions are limited to the current range.
class CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)

public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // Both limits travel in one LPARAM as 16-bit halves. Use SetRange32 for anything larger.
    void SetRange(short nLower, short nUpper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper)); }
    void SetRange32(int nLower, int nUpper) { SendMessage(PBM_SETRANGE32, (WPARAM)nLower, nUpper); }
    void GetRange(int& nLower, int& nUpper) const
    {
        // PBM_GETRANGE itself returns just one limit, so both are read from the structure. Zeroing
        // it first makes the outputs 0 and 0 when the control doesn't fill it.
        PBRANGE range = {0, 0};
        SendMessage(PBM_GETRANGE, FALSE, (LPARAM)&range);
        nLower = range.iLow;
        nUpper = range.iHigh;
    }
    int GetPos() const { return (int)SendMessage(PBM_GETPOS); }
    // Returns the previous position, not the new one, as do OffsetPos and StepIt.
    int SetPos(int nPos) { return (int)SendMessage(PBM_SETPOS, (WPARAM)nPos); }
    int OffsetPos(int nPos) { return (int)SendMessage(PBM_DELTAPOS, (WPARAM)nPos); }
    int SetStep(int nStep) { return (int)SendMessage(PBM_SETSTEP, (WPARAM)nStep); }
    // Advances by the SetStep amount. Passing the maximum starts the bar over from the beginning,
    // whereas OffsetPos stops at the end of the range.
    int StepIt() { return (int)SendMessage(PBM_STEPIT); }
    // Has no visible effect while the control is drawn with visual styles.
    COLORREF SetBarColor(COLORREF clrBar) { return (COLORREF)SendMessage(PBM_SETBARCOLOR, 0, (LPARAM)clrBar); }
    COLORREF SetBkColor(COLORREF clrNew) { return (COLORREF)SendMessage(PBM_SETBKCOLOR, 0, (LPARAM)clrNew); }
};

// Items are addressed by index, which stays the same when the user drags columns; the
// left-to-right order is kept apart from it.
class CHeaderCtrl : public CWnd {
    DECLARE_DYNAMIC(CHeaderCtrl)

public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int GetItemCount() const { return (int)SendMessage(HDM_GETITEMCOUNT); }
    // The caller sets mask in pHeaderItem to choose the fields. For HDI_TEXT it also supplies
    // pszText and cchTextMax.
    BOOL GetItem(int nPos, HDITEMA* pHeaderItem) const
    {
        return (BOOL)SendMessage(HDM_GETITEMA, (WPARAM)nPos, (LPARAM)pHeaderItem);
    }
    BOOL SetItem(int nPos, HDITEMA* pHeaderItem)
    {
        return (BOOL)SendMessage(HDM_SETITEMA, (WPARAM)nPos, (LPARAM)pHeaderItem);
    }
    // Returns the new index or -1. An nPos at or beyond the item count appends the item.
    int InsertItem(int nPos, HDITEMA* phdi) { return (int)SendMessage(HDM_INSERTITEMA, (WPARAM)nPos, (LPARAM)phdi); }
    BOOL DeleteItem(int nPos) { return (BOOL)SendMessage(HDM_DELETEITEM, (WPARAM)nPos); }
    BOOL GetItemRect(int nIndex, LPRECT lpRect) const
    {
        return (BOOL)SendMessage(HDM_GETITEMRECT, (WPARAM)nIndex, (LPARAM)lpRect);
    }
    // Only calculates. The caller points prc at the available rectangle and pwpos at a WINDOWPOS;
    // the control fills in the header's placement and takes its height off the rectangle. The
    // header moves when the caller applies the result with SetWindowPos.
    BOOL Layout(HDLAYOUT* pHeaderLayout) { return (BOOL)SendMessage(HDM_LAYOUT, 0, (LPARAM)pHeaderLayout); }
    int HitTest(LPHDHITTESTINFO pHeaderHitTestInfo)
    {
        return (int)SendMessage(HDM_HITTEST, 0, (LPARAM)pHeaderHitTestInfo);
    }
    // Converts a left-to-right place into an item index. With items 0, 1, 2 and the last one
    // dragged to the front, the order array is {2, 0, 1} and OrderToIndex(0) gives 2.
    int OrderToIndex(int nOrder) const { return (int)SendMessage(HDM_ORDERTOINDEX, (WPARAM)nOrder); }
    // piArray needs room for iCount entries, and iCount must not be below GetItemCount.
    // SetOrderArray takes the two arguments the other way round.
    BOOL GetOrderArray(LPINT piArray, int iCount) const
    {
        return (BOOL)SendMessage(HDM_GETORDERARRAY, (WPARAM)iCount, (LPARAM)piArray);
    }
    BOOL SetOrderArray(int iCount, LPINT piArray)
    {
        return (BOOL)SendMessage(HDM_SETORDERARRAY, (WPARAM)iCount, (LPARAM)piArray);
    }
    CImageList* SetImageList(CImageList* pImageList);
    CImageList* GetImageList() const;

    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// Rows and columns are addressed by number, column 0 being the item itself and higher ones its
// subitems. Row numbers shift on insertion, deletion and sorting, so identify a row by its item
// data rather than by a stored number.
class CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)

public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // ---- columns
    int InsertColumn(int nCol, const LVCOLUMNA* pColumn)
    {
        return (int)SendMessage(LVM_INSERTCOLUMNA, (WPARAM)nCol, (LPARAM)pColumn);
    }
    int InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
    BOOL DeleteColumn(int nCol) { return (BOOL)SendMessage(LVM_DELETECOLUMN, (WPARAM)nCol); }
    BOOL GetColumn(int nCol, LVCOLUMNA* pColumn) const
    {
        return (BOOL)SendMessage(LVM_GETCOLUMNA, (WPARAM)nCol, (LPARAM)pColumn);
    }
    BOOL SetColumn(int nCol, const LVCOLUMNA* pColumn)
    {
        return (BOOL)SendMessage(LVM_SETCOLUMNA, (WPARAM)nCol, (LPARAM)pColumn);
    }
    int GetColumnWidth(int nCol) const { return (int)SendMessage(LVM_GETCOLUMNWIDTH, (WPARAM)nCol); }
    // The width travels in the low 16 bits. LVSCW_AUTOSIZE (-1) therefore goes out as 0xFFFF,
    // which the control reads back as -1.
    BOOL SetColumnWidth(int nCol, int cx)
    {
        return (BOOL)SendMessage(LVM_SETCOLUMNWIDTH, (WPARAM)nCol, MAKELPARAM(cx, 0));
    }
    BOOL GetColumnOrderArray(LPINT piArray, int iCount) const
    {
        return (BOOL)SendMessage(LVM_GETCOLUMNORDERARRAY, (WPARAM)iCount, (LPARAM)piArray);
    }
    BOOL SetColumnOrderArray(int iCount, LPINT piArray)
    {
        return (BOOL)SendMessage(LVM_SETCOLUMNORDERARRAY, (WPARAM)iCount, (LPARAM)piArray);
    }
    CHeaderCtrl* GetHeaderCtrl() const;

    // ---- items
    int GetItemCount() const { return (int)SendMessage(LVM_GETITEMCOUNT); }
    // In an ordinary list this adds no rows and only reserves memory ahead of many insertions. In
    // an LVS_OWNERDATA list it sets the number of virtual rows.
    void SetItemCount(int nItems) { SendMessage(LVM_SETITEMCOUNT, (WPARAM)nItems); }
    // The flags apply to LVS_OWNERDATA lists. The default avoids a repaint unless affected rows
    // are in view.
    BOOL SetItemCountEx(int iCount, DWORD dwFlags = LVSICF_NOINVALIDATEALL)
    {
        return (BOOL)SendMessage(LVM_SETITEMCOUNT, (WPARAM)iCount, (LPARAM)dwFlags);
    }
    // Use the returned index for later calls: a sorting style can place the row elsewhere than
    // iItem asked for. iSubItem must be 0; other columns are filled afterwards through SetItem or
    // SetItemText.
    int InsertItem(const LVITEMA* pItem) { return (int)SendMessage(LVM_INSERTITEMA, 0, (LPARAM)pItem); }
    int InsertItem(int nItem, LPCSTR lpszItem);
    int InsertItem(int nItem, LPCSTR lpszItem, int nImage);
    // Rows below move up by one, so a loop that deletes several rows should run from the highest
    // index down.
    BOOL DeleteItem(int nItem) { return (BOOL)SendMessage(LVM_DELETEITEM, (WPARAM)nItem); }
    BOOL DeleteAllItems() { return (BOOL)SendMessage(LVM_DELETEALLITEMS); }
    BOOL GetItem(LVITEMA* pItem) const { return (BOOL)SendMessage(LVM_GETITEMA, 0, (LPARAM)pItem); }
    BOOL SetItem(const LVITEMA* pItem) { return (BOOL)SendMessage(LVM_SETITEMA, 0, (LPARAM)pItem); }
    CString GetItemText(int nItem, int nSubItem) const;
    int GetItemText(int nItem, int nSubItem, LPSTR lpszText, int nLen) const;
    BOOL SetItemText(int nItem, int nSubItem, LPCSTR lpszText);
    DWORD_PTR GetItemData(int nItem) const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    // Only the bits named in nMask come back, so with LVIS_SELECTED a nonzero result means that
    // the row is selected.
    UINT GetItemState(int nItem, UINT nMask) const { return (UINT)SendMessage(LVM_GETITEMSTATE, (WPARAM)nItem, nMask); }
    // nMask names the bits to change and nState gives their new values. A state of 0 with mask
    // LVIS_SELECTED deselects the row and leaves its focus bit alone.
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
    BOOL GetSubItemRect(int iItem, int iSubItem, int nArea, RECT& ref) const;
    BOOL GetItemPosition(int nItem, LPPOINT lpPoint) const
    {
        return (BOOL)SendMessage(LVM_GETITEMPOSITION, (WPARAM)nItem, (LPARAM)lpPoint);
    }
    // The search begins after nItem, and -1 starts it at the first row. With rows 2 and 5 selected
    // and LVNI_SELECTED, passing -1 gives 2, passing 2 gives 5 and passing 5 gives -1, which ends
    // the loop.
    int GetNextItem(int nItem, int nFlags) const
    {
        return (int)SendMessage(LVM_GETNEXTITEM, (WPARAM)nItem, MAKELPARAM(nFlags, 0));
    }
    UINT GetSelectedCount() const { return (UINT)SendMessage(LVM_GETSELECTEDCOUNT); }
    // Selected rows: the position is the row before the next selected one.
    POSITION GetFirstSelectedItemPosition() const;
    // The position is built from a row number, so deleting or sorting rows during the walk changes
    // which rows it will find.
    int GetNextSelectedItem(POSITION& pos) const;
    int HitTest(LVHITTESTINFO* pHitTestInfo) const { return (int)SendMessage(LVM_HITTEST, 0, (LPARAM)pHitTestInfo); }
    int HitTest(CPoint pt, UINT* pFlags = NULL) const;
    // Fills in iSubItem as well, so use this one when the column matters. It returns the row, or
    // -1 when the point is on none.
    int SubItemHitTest(LVHITTESTINFO* pInfo) { return (int)SendMessage(LVM_SUBITEMHITTEST, 0, (LPARAM)pInfo); }
    BOOL EnsureVisible(int nItem, BOOL bPartialOK)
    {
        return (BOOL)SendMessage(LVM_ENSUREVISIBLE, (WPARAM)nItem, bPartialOK);
    }
    // Only marks the rows as needing paint. Call UpdateWindow afterwards if they must appear at
    // once.
    BOOL RedrawItems(int nFirst, int nLast) { return (BOOL)SendMessage(LVM_REDRAWITEMS, (WPARAM)nFirst, nLast); }
    BOOL Update(int nItem) { return (BOOL)SendMessage(LVM_UPDATE, (WPARAM)nItem); }
    // The amounts are in pixels, except that in list view the horizontal one counts columns. In
    // report view the vertical amount is rounded to whole rows.
    BOOL Scroll(CSize size) { return (BOOL)SendMessage(LVM_SCROLL, (WPARAM)size.cx, size.cy); }
    int GetTopIndex() const { return (int)SendMessage(LVM_GETTOPINDEX); }
    int GetCountPerPage() const { return (int)SendMessage(LVM_GETCOUNTPERPAGE); }
    // pfnCompare gets the item data of two rows, not their indexes, plus dwData as its third
    // argument. Give each row its item data before sorting, and don't send messages to the list
    // from the callback, as its contents are in flux then.
    BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData)
    {
        return (BOOL)SendMessage(LVM_SORTITEMS, (WPARAM)dwData, (LPARAM)pfnCompare);
    }
    // The edit window belongs to the list and is destroyed when editing ends, so don't keep the
    // pointer. Label editing needs the LVS_EDITLABELS style.
    CEdit* EditLabel(int nItem);

    // ---- look
    DWORD GetExtendedStyle() const { return (DWORD)SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE); }
    // The zero mask makes dwNewStyle replace the whole set of extended styles. To add one, combine
    // it with GetExtendedStyle() first. Returns the previous set.
    DWORD SetExtendedStyle(DWORD dwNewStyle)
    {
        return (DWORD)SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, (LPARAM)dwNewStyle);
    }
    CImageList* GetImageList(int nImageList) const;
    // A list view destroys its image lists along with itself unless it has the LVS_SHAREIMAGELISTS
    // style. Use that style when a CImageList owns the list, or the list would be deleted twice.
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    COLORREF GetBkColor() const { return (COLORREF)SendMessage(LVM_GETBKCOLOR); }
    BOOL SetBkColor(COLORREF cr) { return (BOOL)SendMessage(LVM_SETBKCOLOR, 0, (LPARAM)cr); }
    COLORREF GetTextColor() const { return (COLORREF)SendMessage(LVM_GETTEXTCOLOR); }
    BOOL SetTextColor(COLORREF cr) { return (BOOL)SendMessage(LVM_SETTEXTCOLOR, 0, (LPARAM)cr); }
    // This colour lies behind the text only; the rest of the window uses SetBkColor. Set both to
    // the same value for an even background.
    COLORREF GetTextBkColor() const { return (COLORREF)SendMessage(LVM_GETTEXTBKCOLOR); }
    BOOL SetTextBkColor(COLORREF cr) { return (BOOL)SendMessage(LVM_SETTEXTBKCOLOR, 0, (LPARAM)cr); }

    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// Items are named by HTREEITEM handles. Unlike list rows, a handle keeps naming its item when
// others are inserted, deleted or sorted, and becomes invalid once the item is deleted.
class CTreeCtrl : public CWnd {
    DECLARE_DYNAMIC(CTreeCtrl)

public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // The structure also carries the parent and the sibling to insert after. Returns NULL on
    // failure.
    HTREEITEM InsertItem(LPTVINSERTSTRUCTA lpInsertStruct)
    {
        return (HTREEITEM)SendMessage(TVM_INSERTITEMA, 0, (LPARAM)lpInsertStruct);
    }
    HTREEITEM InsertItem(UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState, UINT nStateMask,
                         LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter);
    HTREEITEM InsertItem(LPCSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
    HTREEITEM InsertItem(LPCSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent = TVI_ROOT,
                         HTREEITEM hInsertAfter = TVI_LAST);
    // Removes the whole branch below hItem too. The parent gets TVN_DELETEITEM for the items
    // removed, which is the place to free memory held through item data.
    BOOL DeleteItem(HTREEITEM hItem) { return (BOOL)SendMessage(TVM_DELETEITEM, 0, (LPARAM)hItem); }
    BOOL DeleteAllItems() { return (BOOL)SendMessage(TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT); }
    // nCode is a TVE_ value. TVE_COLLAPSE together with TVE_COLLAPSERESET also deletes the
    // children, so their handles become invalid.
    BOOL Expand(HTREEITEM hItem, UINT nCode) { return (BOOL)SendMessage(TVM_EXPAND, nCode, (LPARAM)hItem); }
    // nCode decides the meaning: TVGN_CARET moves the selection, TVGN_DROPHILITE marks a drop
    // target and TVGN_FIRSTVISIBLE scrolls the item to the top. A null hItem with TVGN_CARET
    // clears the selection.
    BOOL Select(HTREEITEM hItem, UINT nCode) { return (BOOL)SendMessage(TVM_SELECTITEM, nCode, (LPARAM)hItem); }
    BOOL SelectItem(HTREEITEM hItem) { return Select(hItem, TVGN_CARET); }
    BOOL EnsureVisible(HTREEITEM hItem) { return (BOOL)SendMessage(TVM_ENSUREVISIBLE, 0, (LPARAM)hItem); }
    // The navigation methods below are this call with a fixed relation, and NULL means there is no
    // such item. To visit the children of an item, start with GetChildItem and follow
    // GetNextSiblingItem until NULL.
    HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const
    {
        return (HTREEITEM)SendMessage(TVM_GETNEXTITEM, nCode, (LPARAM)hItem);
    }
    HTREEITEM GetRootItem() const { return GetNextItem(NULL, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(NULL, TVGN_CARET); }
    HTREEITEM GetFirstVisibleItem() const { return GetNextItem(NULL, TVGN_FIRSTVISIBLE); }
    BOOL ItemHasChildren(HTREEITEM hItem) const;
    UINT GetCount() const { return (UINT)SendMessage(TVM_GETCOUNT); }
    // The caller fills in hItem and mask first. To read the text it also provides pszText and
    // cchTextMax.
    BOOL GetItem(TVITEMA* pItem) const { return (BOOL)SendMessage(TVM_GETITEMA, 0, (LPARAM)pItem); }
    BOOL SetItem(TVITEMA* pItem) { return (BOOL)SendMessage(TVM_SETITEMA, 0, (LPARAM)pItem); }
    CString GetItemText(HTREEITEM hItem) const;
    BOOL SetItemText(HTREEITEM hItem, LPCSTR lpszItem);
    DWORD_PTR GetItemData(HTREEITEM hItem) const;
    BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
    UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const;
    BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask);
    BOOL GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
    BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage);
    BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const;
    HTREEITEM HitTest(CPoint pt, UINT* pFlags = NULL) const;
    // Can return an item when the point is on its indent, its button or the space to its right.
    // Test flags for TVHT_ONITEM when only the icon or label should count.
    HTREEITEM HitTest(TVHITTESTINFO* pHitTestInfo) const
    {
        return (HTREEITEM)SendMessage(TVM_HITTEST, 0, (LPARAM)pHitTestInfo);
    }
    CImageList* GetImageList(int nImageList) const;
    // A tree view doesn't destroy its image lists, unlike a list view. The owner must keep the
    // list alive as long as the tree uses it and delete it afterwards.
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    UINT GetIndent() const { return (UINT)SendMessage(TVM_GETINDENT); }
    void SetIndent(UINT nIndent) { SendMessage(TVM_SETINDENT, nIndent); }
    COLORREF SetBkColor(COLORREF clr) { return (COLORREF)SendMessage(TVM_SETBKCOLOR, 0, (LPARAM)clr); }
    COLORREF SetTextColor(COLORREF clr) { return (COLORREF)SendMessage(TVM_SETTEXTCOLOR, 0, (LPARAM)clr); }
    // Sorts just the direct children of hItem by text; deeper levels keep their order. Use
    // TVI_ROOT for the top level.
    BOOL SortChildren(HTREEITEM hItem) { return (BOOL)SendMessage(TVM_SORTCHILDREN, 0, (LPARAM)hItem); }
};

// A tool is identified by its window and id together, so the later calls must repeat the pWnd and
// nIDTool given to AddTool.
class CToolTipCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolTipCtrl)

public:
    // A tooltip window owned by pParentWnd.
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
    // A tool for pWnd (the whole window when lpRectTool is null and nIDTool is
    // 0, else the rectangle of pWnd with the id).  lpszText may be
    // LPSTR_TEXTCALLBACK; nIDText names a string resource.
    BOOL AddTool(CWnd* pWnd, LPCSTR lpszText = LPSTR_TEXTCALLBACKA, LPCRECT lpRectTool = NULL, UINT_PTR nIDTool = 0);
    BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = NULL, UINT_PTR nIDTool = 0);
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
    int GetToolCount() const { return (int)SendMessage(TTM_GETTOOLCOUNT); }
    // Tips appear only if the control sees the mouse messages of its tools. For tools added
    // without TTF_SUBCLASS, pass each message here before dispatching it, for instance from
    // PreTranslateMessage.
    void RelayEvent(LPMSG lpMsg) { SendMessage(TTM_RELAYEVENT, 0, (LPARAM)lpMsg); }
    // FALSE keeps tips from showing but leaves the tools registered, so TRUE brings them back
    // without adding them again.
    void Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, bActivate); }
    // Setting a width also turns on multi-line tips, in which long text wraps and line breaks are
    // honoured. Returns the previous width.
    int SetMaxTipWidth(int iWidth) { return (int)SendMessage(TTM_SETMAXTIPWIDTH, 0, iWidth); }
    // TTDT_AUTOMATIC derives all three times from one value: 500 gives an initial delay of 500 ms,
    // a display time of 5000 ms and a reshow delay of 100 ms.
    void SetDelayTime(UINT nDelay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, nDelay); }
    // dwDuration is the TTDT_ code that selects one of the times, and iTime is the milliseconds.
    // Only the low 16 bits of iTime are sent, so keep it within that range.
    void SetDelayTime(DWORD dwDuration, int iTime) { SendMessage(TTM_SETDELAYTIME, dwDuration, MAKELPARAM(iTime, 0)); }
    void SetTipBkColor(COLORREF clr) { SendMessage(TTM_SETTIPBKCOLOR, (WPARAM)clr); }
    void SetTipTextColor(COLORREF clr) { SendMessage(TTM_SETTIPTEXTCOLOR, (WPARAM)clr); }
    void Pop() { SendMessage(TTM_POP); }
    void Update() { SendMessage(TTM_UPDATE); }

private:
    // A tool record of the size every comctl32 version accepts.
    static void FillToolInfo(TOOLINFOA& ti, CWnd* pWnd, UINT_PTR nIDTool);
};
