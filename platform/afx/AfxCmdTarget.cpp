/*
 * Routes commands and update requests through message maps. OnCmdMsg turns an id and code into a
 * message, FindMessageEntry searches the map chain for it, and the entry's thunk runs the handler.
 * For updates, CCmdUI::DoUpdate passes itself through the same route; the handler calls Enable,
 * SetCheck and the like on it, and m_bEnableChanged tells DoUpdate whether the enabled state was
 * decided. AfxUpdateMenuPopupUI drives this for a popup, reusing one CCmdUI for its items.
 */
#include "AfxCmdTarget.h"

#include "AfxMenu.h"
#include "AfxWnd.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

CCmdTarget::CCmdTarget() = default;

CCmdTarget::~CCmdTarget() = default;

// The root of the map chain. Its null base function ends the outer loop of FindMessageEntry, and
// the entry with a null thunk ends the inner one; other maps need such a closing entry too.
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY s_entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP s_map = {nullptr, s_entries};
    return &s_map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

// Searches from the most derived map to the root, so a derived class's entry hides a base entry
// for the same command.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const
{
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap != nullptr;
         pMap = pMap->pfnGetBaseMap != nullptr ? pMap->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->pfnThunk != nullptr; e++) {
            // A registered message has its number only at run time, so it is read through the
            // pointer at each lookup. The test against 0 keeps a variable not yet filled in from
            // matching.
            bool bMessage = e->pnRegisteredMessage != nullptr ? *e->pnRegisteredMessage == nMessage && nMessage != 0
                                                              : e->nMessage == nMessage;
            if (bMessage && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID)
                return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Update requests are WM_COMMAND entries of code 0xFFFF; other codes carry
    // the message in the high word (0 = WM_COMMAND).
    UINT nMsg = WM_COMMAND;
    UINT nWordCode = 0xFFFF;
    if (nCode != CN_UPDATE_COMMAND_UI) {
        // MAKELONG(5, WM_NOTIFY) splits into message WM_NOTIFY and code 5, while CN_COMMAND has a
        // zero high word and becomes WM_COMMAND with code 0. The update code is -1 and would split
        // into 0xFFFF twice, hence its own branch.
        nMsg = HIWORD((DWORD)nCode);
        nWordCode = LOWORD((DWORD)nCode);
        if (nMsg == 0)
            nMsg = WM_COMMAND;
    }
    const AFX_MSGMAP_ENTRY* pEntry = FindMessageEntry(nMsg, nWordCode, nID);
    if (pEntry == nullptr)
        return FALSE;
    if (pHandlerInfo != nullptr) {
        // A query: answer it, run nothing.
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pEntry = pEntry;
        return TRUE;
    }
    // The thunk's result is returned as it is, so finding an entry does not by itself mean TRUE.
    AFX_MSGCALL call = {nMsg, 0, 0, nID, nWordCode, pExtra, 0};
    return pEntry->pfnThunk(this, call);
}

// The wait cursor calls keep no nesting count: EndWaitCursor shows the arrow at once, however many
// begins came before.
void CCmdTarget::BeginWaitCursor()
{
    ::SetCursor(::LoadCursorA(NULL, (LPCSTR)IDC_WAIT));
}

void CCmdTarget::EndWaitCursor()
{
    ::SetCursor(::LoadCursorA(NULL, (LPCSTR)IDC_ARROW));
}

void CCmdTarget::RestoreWaitCursor()
{
    BeginWaitCursor();
}

// ---- CCmdUI ----------------------------------------------------------------------------------

CCmdUI::CCmdUI()
    : m_nID(0), m_nIndex(0), m_pMenu(nullptr), m_pSubMenu(nullptr), m_pParentMenu(nullptr), m_nIndexMax(0),
      m_pOther(nullptr), m_bEnableChanged(FALSE), m_bContinueRouting(FALSE)
{}

void CCmdUI::Enable(BOOL bOn)
{
    if (m_pMenu != nullptr) {
        // A popup is updated through its first item but never changed by it.
        if (m_pSubMenu != nullptr)
            return;
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_pOther != nullptr && m_pOther->m_hWnd != NULL) {
        HWND hWnd = m_pOther->m_hWnd;
        // A control that loses its enabled state gives the focus on first.
        if (!bOn && ::GetFocus() == hWnd) {
            HWND hWndParent = ::GetParent(hWnd);
            if (hWndParent != NULL)
                ::SendMessageA(hWndParent, WM_NEXTDLGCTL, 0, FALSE);
        }
        ::EnableWindow(hWnd, bOn);
    }
    // Set even when there is no menu or control to change, so that DoUpdate respects the handler's
    // decision. The submenu case returns earlier and leaves it unset.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
    if (m_pMenu != nullptr) {
        if (m_pSubMenu != nullptr)
            return;
        // A menu item has no third state, so 2 shows as checked here, while a button below
        // receives the value unchanged.
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther != nullptr && m_pOther->m_hWnd != NULL) {
        HWND hWnd = m_pOther->m_hWnd;
        // Asks the control whether it is a button, since BM_SETCHECK means something only to
        // those.
        if (::SendMessageA(hWnd, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)
            ::SendMessageA(hWnd, BM_SETCHECK, (WPARAM)nCheck, 0);
    }
}

void CCmdUI::SetRadio(BOOL bOn)
{
    if (m_pMenu != nullptr) {
        if (m_pSubMenu != nullptr)
            return;
        // The range covers just this item, so it gets the radio mark without clearing its
        // neighbours; each of them has to be updated with FALSE itself.
        if (bOn)
            m_pMenu->CheckMenuRadioItem(m_nIndex, m_nIndex, m_nIndex, MF_BYPOSITION);
        else
            m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | MF_UNCHECKED);
    } else {
        SetCheck(bOn ? 1 : 0);
    }
}

void CCmdUI::SetText(LPCSTR lpszText)
{
    if (m_pMenu != nullptr) {
        if (m_pSubMenu != nullptr)
            return;
        MENUITEMINFOA mii = {};
        mii.cbSize = sizeof mii;
        // Only the text is replaced; the item's id and state stay.
        mii.fMask = MIIM_STRING;
        mii.dwTypeData = const_cast<LPSTR>(lpszText != NULL ? lpszText : "");
        m_pMenu->SetMenuItemInfo(m_nIndex, &mii, TRUE);
    } else if (m_pOther != nullptr && m_pOther->m_hWnd != NULL) {
        AfxSetWindowText(m_pOther->m_hWnd, lpszText);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    // Static controls (id -1) and missing ids are not commands.
    if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF || pTarget == nullptr)
        return TRUE;
    // The object is reused from item to item, so a flag left by the previous one would suppress
    // the automatic enabling.
    m_bEnableChanged = FALSE;
    BOOL bResult = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, NULL);
    // A handler that only sets a check or text does not count as deciding the state, so the item
    // is still enabled or disabled by the probe.
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        // Probe for a command handler; the handler-info argument makes it a
        // question that runs nothing.
        AFX_CMDHANDLERINFO info = {nullptr, nullptr};
        BOOL bHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
        Enable(bHandler);
    }
    // Tells whether the update request was handled, not whether the item ended up enabled.
    return bResult;
}

void AfxUpdateMenuPopupUI(CMenu* pPopupMenu, CCmdTarget* pTarget, BOOL bAutoMenuEnable)
{
    if (pPopupMenu == nullptr || pTarget == nullptr)
        return;
    CCmdUI state;
    state.m_pMenu = pPopupMenu;
    state.m_nIndexMax = pPopupMenu->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; state.m_nIndex++) {
        state.m_nID = pPopupMenu->GetMenuItemID((int)state.m_nIndex);
        if (state.m_nID == 0)
            continue;  // separator
        if (state.m_nID == (UINT)-1) {
            // A submenu: asked as its first item, never disabled.
            state.m_pSubMenu = pPopupMenu->GetSubMenu((int)state.m_nIndex);
            if (state.m_pSubMenu == nullptr)
                continue;
            state.m_nID = state.m_pSubMenu->GetMenuItemID(0);
            // A submenu that starts with a separator or another submenu has no command to ask
            // about.
            if (state.m_nID == 0 || state.m_nID == (UINT)-1)
                continue;
            state.DoUpdate(pTarget, FALSE);
        } else {
            // Must be cleared after a submenu item, or Enable and the other setters would return
            // without touching this one.
            state.m_pSubMenu = nullptr;
            state.DoUpdate(pTarget, bAutoMenuEnable && state.m_nID < 0xF000);
        }
        // An update handler may have removed or added items: keep the position.
        UINT nCount = pPopupMenu->GetMenuItemCount();
        if (nCount < state.m_nIndexMax) {
            UINT nRemoved = state.m_nIndexMax - nCount;
            // If the item at position 5 of 10 deletes itself, the index drops to 4 and the loop's
            // increment returns to 5, where the following item now stands.
            state.m_nIndex = state.m_nIndex >= nRemoved ? state.m_nIndex - nRemoved : 0;
            while (state.m_nIndex < nCount && pPopupMenu->GetMenuItemID((int)state.m_nIndex) == state.m_nID)
                state.m_nIndex++;
        }
        // The new count becomes the limit, so items appended by a handler are visited as well.
        state.m_nIndexMax = nCount;
    }
}
