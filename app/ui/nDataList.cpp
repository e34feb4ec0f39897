/*
 * Stands between a list view and the model in m_pMapServer. What the user does goes from the
 * nListCtrl overrides to the model; what changes in the model comes in through SetItemCount,
 * Refresh and SetCurrent. Setting item states there makes the list view report them as if the user
 * had acted, so m_bRefreshing is raised meanwhile and the selection and focus handlers drop those
 * reports.
 */
#include "nDataList.h"

BEGIN_MESSAGE_MAP(nDataList, nListCtrl)
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

nDataList::nDataList() = default;

nDataList::~nDataList()
{
    // A list whose window was never created gets no PostNcDestroy, so it also detaches here,
    // before the model's pointer to it goes stale.
    if (m_pMapServer)
        m_pMapServer->AddClient(this, false);
}

BOOL nDataList::PreCreateWindow(CREATESTRUCTA& cs)
{
    // A list view cannot switch to owner data after its creation. A control made from a dialog
    // template does not pass through here and needs the style in the template.
    cs.style |= LVS_OWNERDATA;
    return nListCtrl::PreCreateWindow(cs);
}

void nDataList::PostNcDestroy()
{
    if (m_pMapServer)
        m_pMapServer->AddClient(this, false);
    nListCtrl::PostNcDestroy();
}

bool nDataList::DrawItem(int row, int column, HDC dc, RECT* cell, int reserved1, int reserved2)
{
    if (!m_pMapServer)
        return false;
    DrawItemRecord record = {row, column, dc, cell, {reserved1, reserved2}};
    return m_pMapServer->DrawItem(&record);
}

void nDataList::ItemAction(int row, int a, int b, int c, int d)
{
    if (m_pMapServer)
        m_pMapServer->ItemAction(row, a, b, c, d);
}

bool nDataList::ItemMouse(int row, int column, UINT message, WPARAM wParam, int x, int y)
{
    if (!m_pMapServer)
        return false;
    MouseItemRecord record = {row, column, message, wParam, x, y};
    return m_pMapServer->ItemMouse(&record);
}

void nDataList::OnSelect(int row, bool selected)
{
    if (m_pMapServer && !m_bRefreshing)
        m_pMapServer->Select(row, selected, 0);
}

void nDataList::OnSelectRange(int first, int last, bool selected)
{
    if (m_pMapServer && !m_bRefreshing && last >= first)
        m_pMapServer->SelectRange(first, last, selected, 0);
}

void nDataList::GetDispInfo(LVITEMA* item)
{
    if (!m_pMapServer || !item)
        return;
    // The model's text is handed over without a copy, so it must stay valid until the list view
    // has used it.
    item->pszText = const_cast<char*>(m_pMapServer->GetItemText(item->iItem, item->iSubItem));
    item->iImage = m_pMapServer->GetItemImage(item->iItem, item->iSubItem);
    item->iIndent = m_pMapServer->GetItemIndent(item->iItem, item->iSubItem);
}

void nDataList::OnActivate(int row, int column)
{
    if (!m_pMapServer)
        return;
    m_pMapServer->EditItem(row, column);
    // The edit may have changed more than the clicked column, so the whole row is redrawn.
    RedrawItems(row, row);
}

void nDataList::OnDrop(int position)
{
    if (!m_pMapServer)
        return;
    // No row under the release point (below the last row): the rows go to
    // the end, which is the position after the last row to the model.
    if (position < 0)
        position = m_pMapServer->GetCount();
    m_pMapServer->MoveSelected(position);
}

void nDataList::OnFocus(int row)
{
    if (m_pMapServer && !m_bRefreshing)
        m_pMapServer->SetCurrentIndex(row, this);
}

void nDataList::SetItemCount(int count)
{
    if (!GetSafeHwnd())
        return;
    // The count is set first because Refresh walks the rows that the list view itself reports.
    SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(count), 0);
    Refresh();
}

void nDataList::Refresh()
{
    if (!GetSafeHwnd() || !m_pMapServer)
        return;
    m_bRefreshing = true;
    int count = GetItemCount();
    for (int row = 0; row < count; ++row)
        SetItemState(row, m_pMapServer->IsSelected(row) ? LVIS_SELECTED : 0, LVIS_SELECTED);
    int current = m_pMapServer->GetCurrentIndex();
    // With no current row, or one beyond the count, the focus stays where it is and nothing
    // scrolls.
    if (current >= 0 && current < count) {
        SetItemState(current, LVIS_FOCUSED, LVIS_FOCUSED);
        EnsureVisible(current, FALSE);
    }
    m_bRefreshing = false;
    // For an empty list the range would run from 0 to -1.
    if (count > 0)
        RedrawItems(0, count - 1);
}

void nDataList::SetCurrent(int row)
{
    if (!GetSafeHwnd())
        return;
    m_bRefreshing = true;
    // The old row gives up the focus state before the new one takes it, both under the flag, so
    // the model is not told of its own change.
    int focused = GetFocusedItem();
    if (focused >= 0)
        SetItemState(focused, 0, LVIS_FOCUSED);
    SetItemState(row, LVIS_FOCUSED, LVIS_FOCUSED);
    m_bRefreshing = false;
}

void nDataList::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // The model removes the rows before the parent is told, so the parent finds the list as it is
    // after the deletion. The key still goes on to the base class.
    if (key == VK_DELETE) {
        if (m_pMapServer)
            m_pMapServer->RemoveSelected(0);
        NotifyParent();
    }
    nListCtrl::OnKeyDown(key, repeat, flags);
}
