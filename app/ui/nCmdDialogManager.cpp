/*
 * Keeps the pages in m_pages by page id and switches between them on command. Init supplies the
 * target, parent and placeholder that CreateDialog reads, so it must run before pages are created.
 * Commands then pass through OnCmdMsg, which shows or updates a page and still reports the message
 * as unhandled.
 */
#include "nCmdDialogManager.h"

#include "DebugTrace.h"
#include "nRect.h"

nCmdDialogManager::nCmdDialogManager() : m_pages(10) {}

nCmdDialogManager::~nCmdDialogManager()
{
    POSITION position = m_pages.GetStartPosition();
    while (position) {
        // The windows go while the page objects still exist; the map destroys the objects
        // afterwards.
        nCmdDialog& page = m_pages.GetNext(position);
        if (page.GetSafeHwnd())
            page.DestroyWindow();
    }
}

void nCmdDialogManager::Init(CCmdTarget* target, CWnd* parent, CWnd* placeholder)
{
    m_pTarget = target;
    m_pParent = parent;
    m_pPlaceholder = placeholder;
}

nCmdDialog* nCmdDialogManager::CreateDialog(UINT templateId, UINT pageId)
{
    nCmdDialog& page = m_pages[pageId];
    if (!page.Create(templateId, m_pParent))
        DbgLog((LOG_ERROR, 1, "Error creating dialog %d", templateId));
    // The target is set after Create, so when a page is first created its initial update pass runs
    // without one.
    page.SetCommandTarget(m_pTarget);
    if (page.GetSafeHwnd()) {
        page.SetDlgCtrlID(static_cast<int>(pageId));
        nRect place;
        if (m_pPlaceholder && m_pPlaceholder->GetSafeHwnd())
            place.Set(m_pPlaceholder->GetSafeHwnd(), 1);
        page.MoveWindow(&place, TRUE);
    }
    return &page;
}

nCmdDialog& nCmdDialogManager::GetDialog(UINT pageId)
{
    // An unknown id adds a page that has no window yet, so there is a page to refer to in either
    // case.
    return m_pages[pageId];
}

CWnd* nCmdDialogManager::FindDlgItem(UINT controlId)
{
    POSITION position = m_pages.GetStartPosition();
    while (position) {
        nCmdDialog& page = m_pages.GetNext(position);
        if (page.GetSafeHwnd())
            if (CWnd* item = page.GetDlgItem(static_cast<int>(controlId)))
                return item;
    }
    return nullptr;
}

BOOL nCmdDialogManager::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    (void)extra;
    // A handler query switches no page.
    if (handlerInfo)
        return FALSE;
    // LookupValue adds no page, so the ids of ordinary commands leave the map unchanged.
    nCmdDialog* shown = m_pages.LookupValue(id);
    if (code == CN_UPDATE_COMMAND_UI) {
        if (shown && shown->GetSafeHwnd())
            shown->UpdateDialogControls(shown, FALSE);
        return FALSE;
    }
    if (!shown)
        return FALSE;
    // Hiding comes first so that the old page does not overlap the new one in the shared area.
    POSITION position = m_pages.GetStartPosition();
    while (position) {
        nCmdDialog& page = m_pages.GetNext(position);
        if (&page != shown && page.GetSafeHwnd())
            page.ShowWindow(SW_HIDE);
    }
    if (shown->GetSafeHwnd()) {
        // Showing the page without activating it leaves the active window as it was.
        shown->ShowWindow(SW_SHOWNOACTIVATE);
        shown->UpdateDialogControls(shown->GetCommandTarget(), FALSE);
    }
    return FALSE;
}
