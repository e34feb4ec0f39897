// Command targets and command routing.
//
// CCmdTarget
//   virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
//       Looks the command up in the class's message map (and its bases')
//       and runs the handler.  nCode:
//         CN_COMMAND (0) or a control notification code   (WM_COMMAND)
//         CN_UPDATE_COMMAND_UI (-1), pExtra = the CCmdUI   (update request)
//         MAKELONG(code, WM_NOTIFY), pExtra = AFX_NOTIFY*  (WM_NOTIFY)
//         MAKELONG(code, WM_REFLECT_BASE + WM_COMMAND / WM_NOTIFY)  (reflected)
//       With a non-null pHandlerInfo the call is only a query: it fills
//       pTarget and pEntry and returns TRUE when a handler exists, and never
//       runs it.  Overrides must keep that rule: return without acting when
//       pHandlerInfo is not null.
//   BeginWaitCursor(), EndWaitCursor(), RestoreWaitCursor()
//
// CCmdUI: the state object of one update request.  Fields m_nID, m_nIndex,
// m_pMenu, m_pSubMenu, m_pParentMenu, m_nIndexMax (menu items), m_pOther
// (the control, or null), m_bEnableChanged, m_bContinueRouting.  Virtual
// Enable, SetCheck, SetRadio, SetText act on the menu item or on m_pOther;
// DoUpdate(pTarget, bDisableIfNoHndler) sends the request to pTarget and,
// when no handler changed the enabled state and disabling is asked for,
// enables the item exactly when the target has a command handler (probed
// with a handler-info query, so no command runs).
//
// AfxUpdateMenuPopupUI(pPopupMenu, pTarget, bAutoMenuEnable): the update pass
// of a popup menu that opens (WM_INITMENUPOPUP): every item is asked of
// pTarget; an item that opens a submenu is asked as its submenu's first item
// and never disabled; other items with ids below 0xF000 are disabled when no
// handler claims them (bAutoMenuEnable).
#pragma once

#include "AfxMsgMap.h"
#include "AfxObject.h"

class CWnd;
class CMenu;

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)

public:
    CCmdTarget();
    ~CCmdTarget() override;

    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    // The first entry of the map chain that matches (nMessage may be a
    // registered message; nID must lie in the entry's id range), or null.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const;

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

class CCmdUI {
public:
    CCmdUI();
    virtual ~CCmdUI() = default;

    UINT m_nID;
    UINT m_nIndex;      // menu item position
    CMenu* m_pMenu;     // null unless a menu item is updated
    CMenu* m_pSubMenu;  // the popup the item opens, or null
    CMenu* m_pParentMenu;
    UINT m_nIndexMax;       // item count of m_pMenu when the pass began
    CWnd* m_pOther;         // the control, or null
    BOOL m_bEnableChanged;  // Enable was called during this update
    BOOL m_bContinueRouting;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);  // 0 clear, 1 checked, 2 indeterminate
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCSTR lpszText);

    // Lets the update request go on to the next command target.
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

void AfxUpdateMenuPopupUI(CMenu* pPopupMenu, CCmdTarget* pTarget, BOOL bAutoMenuEnable = TRUE);
