// nCmdTreeCtrl: a tree control whose items are command ids. Selecting an
// item sends its command to the parent as a plain WM_COMMAND; the tip of an
// item is its text.
//
//   tree.SetDefaultParent(ID_PAGE_VIDEO);
//   tree.AddCommand(ID_PAGE_VIDEO, 0, 0);            // at the root
//   tree.AddCommand(ID_PAGE_BITRATE);                // below ID_PAGE_VIDEO
#pragma once

#include "AfxWin.h"
#include "nMap.h"

class nCmdTreeCtrl : public CTreeCtrl {
public:
    class CCmdUI : public ::CCmdUI {
    public:
        explicit CCmdUI(nCmdTreeCtrl* tree) : m_pTree(tree) {}
        // A check makes the command's item the selected one.
        void SetCheck(int check = 1) override;

    private:
        nCmdTreeCtrl* m_pTree;
    };

    nCmdTreeCtrl() = default;
    ~nCmdTreeCtrl() override;

    // The parent of later AddCommand calls that name none (0: the root).
    void SetDefaultParent(UINT commandId) { m_nDefaultParent = commandId; }
    // Appends an expanded item as the last child of the parent command's
    // item (the root when the parent is unknown); the text is the given
    // one or the command's string resource.
    HTREEITEM AddCommand(UINT commandId, UINT parentCommandId = 0, int image = 0, const char* text = nullptr);
    // Selects the command's item; an unknown command clears the selection.
    BOOL SelectCommand(UINT commandId);
    BOOL UpdateCommandUI(CCmdTarget* target, BOOL disableIfNoHandler);
    // The item of a command; null when unknown.
    HTREEITEM FindCommand(UINT commandId);

protected:
    afx_msg void OnSelChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnGetInfoTip(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    UINT m_nDefaultParent = 0;
    nMap<UINT, UINT, HTREEITEM, HTREEITEM> m_items;
};
