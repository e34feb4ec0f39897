/*
 * Maps commands to tree items through m_items and items back to commands through their lParam;
 * AddCommand fills both. An update pass reaches SelectCommand through SetCheck, and a changed
 * selection comes back to OnSelChanged, which sends the command. The tree view also notifies of
 * selections made in code, so a check that moves the selection sends the command too.
 */
#include "nCmdTreeCtrl.h"

#include "CommandStateUpdate.h"

BEGIN_MESSAGE_MAP(nCmdTreeCtrl, CTreeCtrl)
ON_NOTIFY_REFLECT(TVN_SELCHANGEDA, OnSelChanged)
ON_NOTIFY_REFLECT(TVN_GETINFOTIPA, OnGetInfoTip)
END_MESSAGE_MAP()

void nCmdTreeCtrl::CCmdUI::SetCheck(int check)
{
    if (check)
        m_pTree->SelectCommand(m_nID);
}

nCmdTreeCtrl::~nCmdTreeCtrl() = default;

HTREEITEM nCmdTreeCtrl::AddCommand(UINT commandId, UINT parentCommandId, int image, const char* text)
{
    CString label;
    if (text)
        label = text;
    else
        label.LoadString(commandId);
    UINT parentId = parentCommandId ? parentCommandId : m_nDefaultParent;
    HTREEITEM parent = nullptr;
    // A parent that is not yet added, or that SelectCommand recorded with a null item, counts as
    // unknown. With a default parent of 100, adding 100 itself puts it at the root, and adding 101
    // then puts it below 100.
    if (parentId == 0 || !m_items.Lookup(parentId, parent) || !parent)
        parent = TVI_ROOT;
    HTREEITEM item = InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM, label, image,
                                image, TVIS_EXPANDED, TVIS_EXPANDED, static_cast<LPARAM>(commandId), parent, TVI_LAST);
    // A command added twice maps to its newest item; the older item stays in the tree and still
    // carries the command.
    m_items[commandId] = item;
    return item;
}

BOOL nCmdTreeCtrl::SelectCommand(UINT commandId)
{
    HTREEITEM item = nullptr;
    if (!m_items.Lookup(commandId, item))
        m_items[commandId] = nullptr;
    Select(item, TVGN_CARET);
    return TRUE;
}

HTREEITEM nCmdTreeCtrl::FindCommand(UINT commandId)
{
    HTREEITEM item = nullptr;
    m_items.Lookup(commandId, item);
    return item;
}

BOOL nCmdTreeCtrl::UpdateCommandUI(CCmdTarget* target, BOOL disableIfNoHandler)
{
    return UpdateCommandStates<CCmdUI>(this, m_items, target, disableIfNoHandler);
}

void nCmdTreeCtrl::OnSelChanged(NMHDR* header, LRESULT* result)
{
    NMTREEVIEWA* change = reinterpret_cast<NMTREEVIEWA*>(header);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(LOWORD(change->itemNew.lParam), 0), 0);
    *result = 0;
}

void nCmdTreeCtrl::OnGetInfoTip(NMHDR* header, LRESULT* result)
{
    NMTVGETINFOTIPA* tip = reinterpret_cast<NMTVGETINFOTIPA*>(header);
    // lstrcpynA cuts the text to cchTextMax - 1 characters and ends it with a null.
    if (tip->pszText && tip->cchTextMax > 0)
        lstrcpynA(tip->pszText, GetItemText(tip->hItem), tip->cchTextMax);
    *result = 0;
}
