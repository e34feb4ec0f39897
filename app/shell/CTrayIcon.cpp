/*
 * Puts an icon into the notification area and turns mouse events on it into commands for the main
 * window. Create makes a hidden window and adds the icon through the record m_nid, which later
 * calls reuse to change or remove it, so they do nothing until Create has succeeded. The shell
 * reports clicks to that window's WindowProc, where the base class posts a restore command and the
 * menu class shows a popup or posts the default command. The animated class offers each message to
 * CAniIcon first, which reaches icon and timer through virtual calls.
 */
#include "CTrayIcon.h"

#include <cstring>
#include <ctime>

// ---- CTrayIcon --------------------------------------------------------------

CTrayIcon::CTrayIcon() : m_bEnabled(false), m_bWindowCreated(false), m_nid(), m_szTooltip(), m_hIcon(nullptr) {}

CTrayIcon::~CTrayIcon()
{
    // The icon goes before the window, because the shell finds it by the window handle and id in
    // m_nid.
    RemoveIcon();
    DestroyWindow();
}

UINT CTrayIcon::CallbackMessage()
{
    static const UINT message = RegisterWindowMessageA("CTrayIcon");
    return message;
}

BOOL CTrayIcon::Notify(DWORD message, NOTIFYICONDATAA* record)
{
    return Shell_NotifyIconA(message, record);
}

CWnd* CTrayIcon::GetTarget()
{
    return AfxGetMainWnd();
}

bool CTrayIcon::Create(const char* tooltip, HICON icon, UINT id)
{
    m_bEnabled = LOBYTE(LOWORD(GetVersion())) >= 4;
    if (m_bEnabled) {
        // A second call keeps the existing window and refills the record alone.
        if (!GetSafeHwnd()) {
            lstrcpynA(m_szTooltip, tooltip ? tooltip : "", TextRoom);
            m_hIcon = icon;
            CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        }
        std::memset(&m_nid, 0, sizeof(m_nid));
        m_nid.cbSize = RecordSize;
        m_nid.hWnd = GetSafeHwnd();
        m_nid.uID = id;
        m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        m_nid.uCallbackMessage = CallbackMessage();
        m_nid.hIcon = icon;
        lstrcpynA(m_nid.szTip, tooltip ? tooltip : "", TooltipRoom);
        m_bEnabled = Notify(NIM_ADD, &m_nid) != FALSE;
    }
    // On failure the record is cleared, so its id is 0 again; the window stays until the
    // destructor.
    if (m_bEnabled)
        m_bWindowCreated = true;
    else
        std::memset(&m_nid, 0, sizeof(m_nid));
    return m_bEnabled;
}

// Clears m_bEnabled, so a second call, or the destructor after an explicit call, does nothing.
void CTrayIcon::RemoveIcon()
{
    if (!m_bEnabled)
        return;
    m_nid.uFlags = 0;
    Notify(NIM_DELETE, &m_nid);
    m_bEnabled = false;
}

BOOL CTrayIcon::SetTooltipText(const char* text)
{
    if (!m_bEnabled)
        return FALSE;
    // With this one flag the shell takes the tip from the record and leaves the icon and the
    // callback message as they are.
    m_nid.uFlags = NIF_TIP;
    lstrcpynA(m_nid.szTip, text ? text : "", TooltipRoom);
    return Notify(NIM_MODIFY, &m_nid);
}

BOOL CTrayIcon::SetIcon(HICON icon)
{
    if (!m_bEnabled)
        return FALSE;
    m_nid.uFlags = NIF_ICON;
    m_nid.hIcon = icon;
    return Notify(NIM_MODIFY, &m_nid);
}

LRESULT CTrayIcon::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The shell passes the icon's id in wParam and the mouse message in lParam.
    if (message == CallbackMessage() && wParam == m_nid.uID) {
        switch (LOWORD(lParam)) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            if (CWnd* target = GetTarget())
                target->PostMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
            return 1;
        }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- CMenuTrayIcon ----------------------------------------------------------

HMENU LoadMenuInThreadLanguage(UINT menuId)
{
    // Tries the exact language, then the default form of the same primary language (Austrian
    // German 0x0C07 becomes 0x0407), and at last the system's own choice.
    HINSTANCE module = AfxGetResourceHandle();
    LANGID language = LANGIDFROMLCID(GetThreadLocale());
    HRSRC resource = FindResourceExA(module, RT_MENU, MAKEINTRESOURCEA(menuId), language);
    if (!resource)
        resource = FindResourceExA(module, RT_MENU, MAKEINTRESOURCEA(menuId),
                                   MAKELANGID(PRIMARYLANGID(language), SUBLANG_DEFAULT));
    if (resource) {
        HGLOBAL data = LoadResource(module, resource);
        if (void* menu = data ? LockResource(data) : nullptr)
            if (HMENU loaded = LoadMenuIndirectA(menu))
                return loaded;
    }
    return ::LoadMenuA(module, MAKEINTRESOURCEA(menuId));
}

CMenuTrayIcon::CMenuTrayIcon()
    : m_nDefaultItem(0), m_bDefaultByPosition(FALSE), m_bDoubleClick(false)
{
}

CMenuTrayIcon::CMenuTrayIcon(const char* tooltip, HICON icon, UINT menuId, UINT defaultItem, BOOL byPosition)
    : CMenuTrayIcon()
{
    Init(tooltip, icon, menuId, defaultItem, byPosition);
}

void CMenuTrayIcon::Init(const char* tooltip, HICON icon, UINT menuId, UINT defaultItem, BOOL byPosition)
{
    // The menu's resource id doubles as the icon's id, which is how LoadIconMenu finds it again in
    // m_nid.uID.
    Create(tooltip, icon, menuId);
    SetMenuDefaultItem(defaultItem, byPosition);
}

HMENU CMenuTrayIcon::LoadIconMenu()
{
    return LoadMenuInThreadLanguage(m_nid.uID);
}

bool CMenuTrayIcon::SetMenuDefaultItem(UINT item, BOOL byPosition)
{
    if (m_nDefaultItem == item && m_bDefaultByPosition == byPosition)
        return true;
    // Stored before the menu is loaded, so the new default holds even when false is returned. The
    // right-click menu, loaded afresh each time, gets it from these fields.
    m_nDefaultItem = item;
    m_bDefaultByPosition = byPosition;
    HMENU menu = LoadIconMenu();
    if (!menu)
        return false;
    if (HMENU popup = GetSubMenu(menu, 0))
        ::SetMenuDefaultItem(popup, item, byPosition);
    DestroyMenu(menu);
    return true;
}

// Replaces the base class's click handling: what is not handled here goes straight to CWnd, so a
// plain click does not restore the main window.
LRESULT CMenuTrayIcon::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != CallbackMessage() || wParam != m_nid.uID)
        return CWnd::WindowProc(message, wParam, lParam);
    CWnd* target = GetTarget();
    switch (LOWORD(lParam)) {
    case WM_LBUTTONDBLCLK:
        // Windows sends down, up, double click, up. The flag lets the second button-up run the
        // command, while the up of a single click falls through to CWnd.
        m_bDoubleClick = true;
        return 1;
    case WM_LBUTTONUP: {
        if (!m_bDoubleClick)
            break;
        m_bDoubleClick = false;
        if (target) {
            target->SetForegroundWindow();
            target->SetActiveWindow();
        }
        UINT command = m_nDefaultItem;
        // A default given by position must be turned into a command id, which needs the menu
        // loaded: position 2 means the third item of the first submenu.
        if (m_bDefaultByPosition) {
            HMENU menu = LoadIconMenu();
            HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
            if (!popup) {
                if (menu)
                    DestroyMenu(menu);
                return 0;
            }
            command = GetMenuItemID(popup, static_cast<int>(m_nDefaultItem));
            DestroyMenu(menu);
        }
        if (target)
            target->PostMessage(WM_COMMAND, command, 0);
        return 1;
    }
    case WM_RBUTTONUP: {
        HMENU menu = LoadIconMenu();
        if (!menu)
            return 0;
        HMENU popup = GetSubMenu(menu, 0);
        if (!popup) {
            DestroyMenu(menu);
            return 0;
        }
        ::SetMenuDefaultItem(popup, m_nDefaultItem, m_bDefaultByPosition);
        POINT cursor;
        GetCursorPos(&cursor);
        // Without a main window the hidden icon window owns the menu. The owner must be in the
        // foreground, or the menu would stay open when the user clicks elsewhere; the empty
        // message posted afterwards completes that switch.
        HWND owner = target ? target->GetSafeHwnd() : GetSafeHwnd();
        ::SetForegroundWindow(owner);
        TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_LEFTBUTTON, cursor.x, cursor.y, 0, owner, nullptr);
        ::PostMessageA(owner, WM_NULL, 0, 0);
        // Destroys the submenu along with the menu, so popup must not be used after this.
        DestroyMenu(menu);
        return 1;
    }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- CAniIcon ---------------------------------------------------------------

CAniIcon::CAniIcon()
    : m_nStartTime(0), m_nDuration(0), m_nTimer(0), m_pFrames(nullptr), m_pCurrent(nullptr), m_hSavedIcon(nullptr)
{
}

CAniIcon::~CAniIcon()
{
    delete[] m_pFrames;
}

void CAniIcon::Stop()
{
    if (m_nTimer) {
        KillTimer(m_nTimer);
        m_nTimer = 0;
    }
    // The saved icon is put back once; clearing the field makes a repeated Stop do nothing.
    if (m_hSavedIcon) {
        SetIcon(m_hSavedIcon);
        m_hSavedIcon = nullptr;
    }
}

LRESULT CAniIcon::WindowProc(UINT message, WPARAM wParam, LPARAM)
{
    if (message != WM_TIMER || wParam != TimerId)
        return 0;
    // A duration of 0 sets no limit. With a duration of 5 seconds, frames still change at 5
    // elapsed seconds and stop at 6.
    if (m_nDuration > 0 && static_cast<LONGLONG>(std::time(nullptr)) - m_nStartTime > m_nDuration) {
        Stop();
        return 1;
    }
    if (!m_pFrames)
        return 1;
    // The frame list ends with a null entry, where the animation starts over. If the first entry
    // is null too, the list is empty and the animation stops.
    if (!m_pCurrent || !*m_pCurrent)
        m_pCurrent = m_pFrames;
    HICON frame = *m_pCurrent;
    if (frame) {
        ++m_pCurrent;
        SetIcon(frame);
    } else {
        Stop();
    }
    return 1;
}

// ---- CAniMenuTrayIcon -------------------------------------------------------

CAniMenuTrayIcon::CAniMenuTrayIcon(const char* tooltip, HICON icon, UINT menuId, UINT defaultItem, BOOL byPosition)
{
    Init(tooltip, icon, menuId, defaultItem, byPosition);
}

CAniMenuTrayIcon::~CAniMenuTrayIcon()
{
    // Must happen here: Stop calls KillTimer and SetIcon, whose overrides are gone once the
    // CAniIcon destructor runs.
    Stop();
}

void CAniMenuTrayIcon::SetTimer(UINT id, UINT period, TIMERPROC callback)
{
    if (GetSafeHwnd()) {
        ::SetTimer(GetSafeHwnd(), id, period, callback);
        // Remembered so that Stop knows which timer to end; without a window neither the timer nor
        // this field is set.
        m_nTimer = id;
    }
}

void CAniMenuTrayIcon::KillTimer(UINT id)
{
    if (GetSafeHwnd())
        ::KillTimer(GetSafeHwnd(), id);
}

LRESULT CAniMenuTrayIcon::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CAniIcon::WindowProc(message, wParam, lParam))
        return 1;
    return CMenuTrayIcon::WindowProc(message, wParam, lParam);
}
