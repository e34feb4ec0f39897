/*
 * Ties CMenu objects to Win32 menu handles through one handle map. Attach registers an object as
 * permanent and Detach unregisters it, which DestroyMenu does before it destroys the handle.
 * Lookups go through the same map, and AfxTrimTempMenus drops the calling thread's temporaries
 * whose menu is gone.
 */
#include "AfxMenu.h"

#include "AfxHandleMap.h"
#include "AfxWinState.h"

namespace {
CMenu* NewTempMenu(HMENU h)
{
    CMenu* p = new CMenu;
    p->m_hMenu = h;
    return p;
}
void DetachTempMenu(CMenu* p)
{
    p->m_hMenu = NULL;
}
bool MenuStillExists(HMENU h)
{
    return ::IsMenu(h) != FALSE;
}

CAfxHandleMap<CMenu, HMENU>& MenuMap()
{
    // Never deleted, so CMenu destructors that run at process exit can still use it.
    static auto* s_map = new CAfxHandleMap<CMenu, HMENU>(NewTempMenu, DetachTempMenu);
    return *s_map;
}
}  // namespace

void AfxTrimTempMenus()
{
    MenuMap().TrimTemporary(MenuStillExists);
}

IMPLEMENT_DYNAMIC(CMenu, CObject)

CMenu::CMenu() : m_hMenu(NULL) {}

CMenu::~CMenu()
{
    // A temporary wrapper is not the registered object, so deleting it leaves the menu alone.
    if (m_hMenu != NULL && MenuMap().LookupPermanent(m_hMenu) == this)
        DestroyMenu();
}

CMenu* CMenu::FromHandle(HMENU hMenu)
{
    return MenuMap().FromHandle(hMenu);
}

CMenu* CMenu::FromHandlePermanent(HMENU hMenu)
{
    return MenuMap().LookupPermanent(hMenu);
}

HMENU CMenu::GetSafeHmenu() const
{
    const CMenu* self = this;
    // Hides the pointer's origin from the optimizer, which could otherwise assume this is non-null
    // and drop the test below.
    __asm__("" : "+r"(self));
    return self == nullptr ? NULL : self->m_hMenu;
}

BOOL CMenu::Attach(HMENU hNewMenu)
{
    if (hNewMenu == NULL || m_hMenu != NULL)
        return FALSE;
    // Registered first, so a refusal leaves m_hMenu null.
    if (!MenuMap().SetPermanent(hNewMenu, this)) {
        DbgLog((LOG_ERROR, 1, "CMenu::Attach: menu %p belongs to another object", (void*)hNewMenu));
        return FALSE;
    }
    m_hMenu = hNewMenu;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU hMenu = m_hMenu;
    if (hMenu != NULL)
        MenuMap().RemovePermanent(hMenu, this);
    m_hMenu = NULL;
    return hMenu;
}

BOOL CMenu::LoadMenu(LPCSTR lpszResourceName)
{
    return Attach(::LoadMenuA(AfxGetResourceHandle(), lpszResourceName));
}

BOOL CMenu::DestroyMenu()
{
    if (m_hMenu == NULL)
        return FALSE;
    return ::DestroyMenu(Detach());
}

UINT CMenu::GetMenuItemCount() const
{
    int n = ::GetMenuItemCount(m_hMenu);
    return n < 0 ? 0 : (UINT)n;
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    rString.Empty();
    // Without a buffer the call returns the length; a 4-character text is then read with size 5
    // for the terminator.
    int nLen = ::GetMenuStringA(m_hMenu, nIDItem, NULL, 0, nFlags);
    if (nLen <= 0)
        return 0;
    ::GetMenuStringA(m_hMenu, nIDItem, rString.GetBufferSetLength(nLen), nLen + 1, nFlags);
    rString.ReleaseBuffer();
    return rString.GetLength();
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd->GetSafeHwnd(), lpRect);
}

void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}

void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}
