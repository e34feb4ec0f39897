// nListCtrl: the program's report list view. It draws itself in the skin's
// colours once the skin gave it some (SetSkinColors), forwards mouse
// messages per cell (ItemMouse), reorders rows by drag and drop with
// automatic scrolling, and turns the list view's notifications into a few
// virtual operations. Each user change is told to the parent as a plain
// WM_COMMAND with the list's control id (notification code 0, lParam 0).
//
// Lists placed by dialog templates are attached with DDX_Control; their
// header gets its framework object then (lists created through the object
// get it in WM_CREATE).
//
//   nListCtrl::InitReportView(&m_List, false);     // full-row select, header drag
//   m_List.AddColumn(IDS_COLUMN_NAME, 200, LVCFMT_LEFT, 0);
#pragma once

#include "AfxWin.h"
#include "nHeaderCtrl.h"

// Appends the icon to the image list; its index (-1 on failure).
int ImageListAddIcon(CImageList& list, HICON icon);

class nListCtrl : public CListCtrl {
public:
    enum SkinColor {
        SKIN_BACKGROUND,
        SKIN_TEXT,
        SKIN_SELECTED_TEXT,
        SKIN_SELECTED_BACKGROUND,
        SKIN_FOCUS_TEXT,
        SKIN_FOCUS_FRAME,
        SKIN_GRID_DELTA,  // added to a row's fill for its grid lines; 0 = none
        SKIN_COLOR_COUNT
    };

    nListCtrl();
    ~nListCtrl() override;

    // Extended style exactly full-row select and header drag and drop;
    // with the flag the shell's system image lists as well.
    static void InitReportView(nListCtrl* list, bool useSystemImages);

    // A report column titled with the string of titleId ("Column" when the
    // table has none) at the end, or at position; its index, -1 without a
    // header control.
    int AddColumn(UINT titleId, int width, int format, int subItem);
    int InsertColumn(int position, UINT titleId, int width, int format, int subItem);
    using CListCtrl::InsertColumn;

    // The shell's large and small system image lists, shared (the control
    // never destroys them). Always true.
    bool UseSystemImageList();
    // which: the list view's image list type (0 normal, 1 small, 2 state); the previous list.
    // The list stays the image list object's: the control never destroys it.
    CImageList* SetImageList(CImageList* images, int which);
    // Seven colours (SkinColor order); from now on the list draws itself.
    void SetSkinColors(const COLORREF* colors);
    bool IsSkinned() const { return m_bSkinned; }
    // The first row with the focus state; -1 when none.
    int GetFocusedItem();
    // Auto-scroll while dragging: speed > 0 scrolls up, < 0 down, 0 stops.
    void SetScrollTimer(int speed);
    int GetScrollSpeed() const { return m_nScrollSpeed; }
    int GetColumnCount() const { return m_nColumnCount; }

    // Own operations, empty here; nDataList forwards them to its model.
    virtual bool DrawItem(int row, int column, HDC dc, RECT* cell, int reserved1, int reserved2);
    virtual void ItemAction(int row, int a, int b, int c, int d);
    virtual bool ItemMouse(int row, int column, UINT message, WPARAM wParam, int x, int y);
    virtual void OnSelect(int row, bool selected);
    virtual void OnSelectRange(int first, int last, bool selected);
    virtual void GetDispInfo(LVITEMA* item);
    virtual void OnActivate(int row, int column);
    virtual void OnDrop(int position);
    virtual void OnFocus(int row);

protected:
    // The header's notifications reach only the list view's own processing.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreSubclassWindow() override;

    // WM_COMMAND with the control id to the parent.
    void NotifyParent();

    afx_msg void OnItemChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnOdStateChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnGetDispInfoNotify(NMHDR* header, LRESULT* result);
    afx_msg void OnBeginDrag(NMHDR* header, LRESULT* result);
    afx_msg void OnCustomDraw(NMHDR* header, LRESULT* result);
    afx_msg void OnItemActivate(NMHDR* header, LRESULT* result);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

    COLORREF m_SkinColors[SKIN_COLOR_COUNT];
    bool m_bDragging = false;
    int m_nDragSource = -1;
    int m_nDropTarget = -1;
    nHeaderCtrl m_Header;
    bool m_bLButtonDown = false;
    bool m_bRButtonDown = false;
    bool m_bSkinned = false;
    int m_nColumnCount = 0;
    int m_nScrollSpeed = 0;

private:
    void AttachHeader();
    // The cell's left edge in client coordinates, and the row's top.
    bool CellOrigin(int row, int column, int& left, int& top);
    void ForwardMouse(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* handled);
    void DrawSubItem(NMLVCUSTOMDRAW* draw);
    void SetDropTarget(int row);
};
