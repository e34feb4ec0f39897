/*
 * Connects window handles to CWnd objects and turns window messages into calls on them. A window
 * gets its object through Attach, SubclassWindow or CreateEx, the last using a thread hook that
 * attaches before the first creation message. AfxWndProc then looks up the permanent object, and
 * AfxCallWndProc records the message and calls WindowProc. Handlers come from the message map,
 * notifications are offered to the child's own object first, and whatever remains goes to the
 * previous window procedure. WM_NCDESTROY ends the link, after which an object may delete itself.
 */
#include "AfxWnd.h"

#include <stdio.h>

#include <exception>
#include <string>
#include <unordered_set>

#include "AfxControls.h"
#include "AfxDialog.h"
#include "AfxException.h"
#include "AfxGdi.h"
#include "AfxHandleMap.h"
#include "AfxMenu.h"
#include "AfxWinApp.h"
#include "AfxWinState.h"

// The previous window procedure of a window the framework subclassed, kept
// with the window so that AfxWndProc can pass messages on even when the
// object went away while another subclass sat on top of ours.
static const char kSuperProcProp[] = "MvxAfxSuperProc";

// One state per thread needs no lock, since a window's messages and the creation hook both run on
// the thread that owns them.
AfxWinState& AfxGetWinState()
{
    static thread_local AfxWinState t_state;
    return t_state;
}

// ---- handle map ----------------------------------------------------------------------

namespace {
// The handle is set directly instead of through Attach, so the wrapper does not enter the
// permanent map and does not own the window.
CWnd* NewTempWnd(HWND h)
{
    CWnd* p = new CWnd;
    p->m_hWnd = h;
    return p;
}
void DetachTempWnd(CWnd* p)
{
    // With the handle cleared, the wrapper's destructor returns early and leaves the window alone.
    p->m_hWnd = NULL;
}
bool WindowStillExists(HWND h)
{
    return ::IsWindow(h) != FALSE;
}

CAfxHandleMap<CWnd, HWND>& WndMap()
{
    // Never destroyed: static objects with windows may outlive any exit order.
    static auto* s_map = new CAfxHandleMap<CWnd, HWND>(NewTempWnd, DetachTempWnd);
    return *s_map;
}
}  // namespace

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

const CWnd CWnd::wndTop(HWND_TOP);
// HWND_BOTTOM and its siblings are position codes for SetWindowPos, not windows. The constructor
// used makes plain holders, whose destructor touches nothing.
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() : m_hWnd(NULL), m_nIDHelp(0), m_pfnSuper(NULL), m_bOwnsWindow(FALSE), m_bPlainHolder(FALSE) {}

// A plain holder merely carries a handle: it is not mapped, Attach and CreateEx refuse it, and
// destroying it has no effect on the window. This makes it cheap to use on the stack for any
// window.
CWnd::CWnd(HWND hWnd) : m_hWnd(hWnd), m_nIDHelp(0), m_pfnSuper(NULL), m_bOwnsWindow(FALSE), m_bPlainHolder(TRUE) {}

// What happens to the window depends on how the object got it: one created through the object is
// destroyed, one attached or subclassed lives on with its procedure restored.
CWnd::~CWnd()
{
    if (m_bPlainHolder)
        return;
    // The application must not keep a main window that no longer exists.
    CWinApp* pApp = AfxGetApp();
    if (pApp != nullptr && pApp->m_pMainWnd == this)
        pApp->m_pMainWnd = nullptr;
    if (m_hWnd == NULL)
        return;
    // A wrapper not entered as the permanent object has no claim on the window, so it just forgets
    // the handle.
    if (WndMap().LookupPermanent(m_hWnd) != this) {
        m_hWnd = NULL;
        return;
    }
    if (::IsWindow(m_hWnd)) {
        if (m_bOwnsWindow) {
            // Its messages now reach this (dying) object only as a plain CWnd.
            DbgLog((LOG_TRACE, 2, "CWnd: window %p destroyed with its object", (void*)m_hWnd));
            ::DestroyWindow(m_hWnd);
        } else {
            UnsubclassWindow();
        }
    }
    // Destroying or unsubclassing normally detaches already; this removes the map entry if that
    // did not happen, so the map keeps no pointer to a dead object.
    if (m_hWnd != NULL)
        Detach();
}

HWND CWnd::GetSafeHwnd() const
{
    // Called through null pointers by design (pParent->GetSafeHwnd()): hide
    // the pointer from the optimiser so the test is kept.
    const CWnd* self = this;
    // The empty instruction claims to modify the pointer, so the compiler cannot assume that it is
    // non-null.
    __asm__("" : "+r"(self));
    return self == nullptr ? NULL : self->m_hWnd;
}

// The result may be a temporary wrapper that AfxTrimTempMaps can remove. Keep the HWND, not this
// pointer, beyond the current message.
CWnd* CWnd::FromHandle(HWND hWnd)
{
    return WndMap().FromHandle(hWnd);
}

// Looks up without creating anything. Message dispatch and reflection use it because only the
// permanent object carries the derived class's handlers.
CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    return WndMap().LookupPermanent(hWnd);
}

// Only links object and handle: the window procedure is untouched and ownership is not taken.
// Attaching the same window twice succeeds without effect.
BOOL CWnd::Attach(HWND hWndNew)
{
    if (hWndNew == NULL || m_bPlainHolder)
        return FALSE;
    if (m_hWnd == hWndNew && WndMap().LookupPermanent(hWndNew) == this)
        return TRUE;
    if (m_hWnd != NULL) {
        DbgLog((LOG_ERROR, 1, "CWnd::Attach: object already holds window %p", (void*)m_hWnd));
        return FALSE;
    }
    // The map is updated before m_hWnd, so a refusal leaves the object empty.
    if (!WndMap().SetPermanent(hWndNew, this)) {
        DbgLog((LOG_ERROR, 1, "CWnd::Attach: window %p belongs to another object", (void*)hWndNew));
        return FALSE;
    }
    m_hWnd = hWndNew;
    return TRUE;
}

// The window survives and its procedure is not restored; UnsubclassWindow does that. Clearing the
// ownership flag keeps the destructor from destroying a window attached to this object later by
// other means.
HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (hWnd != NULL && !m_bPlainHolder)
        WndMap().RemovePermanent(hWnd, this);
    m_hWnd = NULL;
    m_bOwnsWindow = FALSE;
    return hWnd;
}

void CWnd::InstallWndProc()
{
    // AfxWndProc already in the chain (an earlier object's, perhaps under a
    // foreign subclass): it dispatches to the object now in the map, and the
    // window's original procedure follows it.
    WNDPROC original = (WNDPROC)::GetPropA(m_hWnd, kSuperProcProp);
    // Hooking in a second time would record AfxWndProc as its own predecessor, or run it twice
    // under a foreign subclass.
    if (original != NULL) {
        m_pfnSuper = original;
        return;
    }
    WNDPROC current = (WNDPROC)::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC);
    // Here no earlier procedure exists to call, so the system default stands in and no property is
    // needed.
    if (current == AfxWndProc) {
        // A class registered with the framework's procedure.
        m_pfnSuper = ::DefWindowProcA;
        return;
    }
    // The old procedure is saved in both places before the switch, because messages arriving
    // through AfxWndProc need it from then on.
    m_pfnSuper = current;
    ::SetPropA(m_hWnd, kSuperProcProp, (HANDLE)current);
    ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
}

// Runs from the creation hook, or from CreateEx when the hook missed the window. PreSubclassWindow
// sees a valid m_hWnd while messages do not yet pass through AfxWndProc.
void CWnd::AttachCreated(HWND hWnd)
{
    if (!Attach(hWnd))
        return;
    m_bOwnsWindow = TRUE;
    PreSubclassWindow();
    InstallWndProc();
}

// Unlike creation, this leaves m_bOwnsWindow FALSE, so the object's destructor gives the window
// its procedure back instead of destroying it.
BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (hWnd == NULL || !::IsWindow(hWnd))
        return FALSE;
    if (m_hWnd == hWnd && WndMap().LookupPermanent(hWnd) == this)
        return TRUE;  // already ours
    if (!Attach(hWnd))
        return FALSE;
    PreSubclassWindow();
    InstallWndProc();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    // A null parent yields a null handle here, so the lookup fails and FALSE is returned.
    HWND hWndControl = ::GetDlgItem(pParent->GetSafeHwnd(), (int)nID);
    if (hWndControl == NULL) {
        DbgLog((LOG_ERROR, 1, "CWnd::SubclassDlgItem: no control %u", nID));
        return FALSE;
    }
    return SubclassWindow(hWndControl);
}

// Returns the handle of the still living window, now without an object.
HWND CWnd::UnsubclassWindow()
{
    if (m_hWnd == NULL)
        return NULL;
    WNDPROC original = (WNDPROC)::GetPropA(m_hWnd, kSuperProcProp);
    // Only when ours is on top can the original procedure come back; under a
    // foreign subclass AfxWndProc stays in the chain and, without an object,
    // passes every message to the original through the window property.
    if (original != NULL && (WNDPROC)::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC) == AfxWndProc) {
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, (LONG_PTR)original);
        ::RemovePropA(m_hWnd, kSuperProcProp);
    }
    m_pfnSuper = NULL;
    return Detach();
}

void CWnd::PreSubclassWindow() {}

// ---- creation -----------------------------------------------------------------------------

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext*)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, NULL);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // Converts corners to position and size: (10, 20, 110, 70) becomes x 10, y 20, width 100,
    // height 50. Windows takes a child's id in the menu parameter, hence the cast of nID.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd->GetSafeHwnd(), (HMENU)(UINT_PTR)nID, lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    if (m_hWnd != NULL || m_bPlainHolder) {
        DbgLog((LOG_ERROR, 1, "CWnd::CreateEx: object already holds a window"));
        return FALSE;
    }
    CREATESTRUCTA cs = {};
    cs.lpCreateParams = lpParam;
    cs.hInstance = AfxGetInstanceHandle();
    cs.hMenu = nIDorHMenu;
    cs.hwndParent = hWndParent;
    cs.cy = nHeight;
    cs.cx = nWidth;
    cs.y = y;
    cs.x = x;
    cs.style = (LONG)dwStyle;
    cs.lpszName = lpszWindowName;
    cs.lpszClass = lpszClassName;
    cs.dwExStyle = dwExStyle;
    // An override may edit cs or veto the creation. After a veto PostNcDestroy still runs, so that
    // objects which delete themselves there are released; nothing may touch the object after that
    // call.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    // The hook attaches the object before the window gets WM_NCCREATE, so the object's handlers
    // also see the creation messages.
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, (DWORD)cs.style, cs.x, cs.y, cs.cx, cs.cy,
                                  cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // Saved at once, because removing the hook may overwrite the last error.
    DWORD dwError = ::GetLastError();
    AfxUnhookWindowCreate();
    if (hWnd == NULL) {
        DbgLog((LOG_ERROR, 1, "CWnd::CreateEx: CreateWindowEx failed, error %lu", dwError));
        // Attached by the hook to a window that never came to be.
        if (m_hWnd != NULL && !::IsWindow(m_hWnd))
            Detach();
        return FALSE;
    }
    if (m_hWnd != hWnd) {
        // Only possible when another window was created first on this thread
        // during the call; attach now so the object is not left empty.
        DbgLog((LOG_ERROR, 1, "CWnd::CreateEx: window %p attached late", (void*)hWnd));
        AttachCreated(hWnd);
    }
    return TRUE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTA&)
{
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (m_hWnd == NULL)
        return FALSE;
    HWND hWnd = m_hWnd;
    bool bPermanent = WndMap().LookupPermanent(hWnd) == this;
    BOOL bResult = ::DestroyWindow(hWnd);
    // A permanent object was detached at WM_NCDESTROY (PostNcDestroy may have
    // deleted it: do not touch it then).
    if (!bPermanent)
        m_hWnd = NULL;
    return bResult;
}

// The property is removed while the handle is still known, then the link is cut. PostNcDestroy has
// to come last because an override may delete the object.
void CWnd::FinishNcDestroy()
{
    ::RemovePropA(m_hWnd, kSuperProcProp);
    m_pfnSuper = NULL;
    Detach();
    PostNcDestroy();
}

void CWnd::PostNcDestroy() {}

// ---- the window procedure --------------------------------------------------------------------

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // Messages nest whenever a handler sends another one. The outer message and routing guard are
    // saved here and put back at the end, so Default in the outer handler still finds its own
    // message.
    AfxWinState& state = AfxGetWinState();
    MSG saved = state.msgCur;
    AfxRoutingGuard savedGuard = state.routing;
    state.msgCur.hwnd = hWnd;
    state.msgCur.message = nMsg;
    state.msgCur.wParam = wParam;
    state.msgCur.lParam = lParam;
    state.routing = AfxRoutingGuard();
    LRESULT lResult = 0;
    // An exception must not unwind through the system code that called the window procedure. It is
    // logged and dropped, and the message returns 0.
    try {
        lResult = pWnd->WindowProc(nMsg, wParam, lParam);
    } catch (CException* e) {
        CString text = e->GetErrorMessage();
        DbgLog((LOG_ERROR, 0, "Window message 0x%04X: exception \"%s\" dropped", nMsg, (LPCSTR)text));
        e->Delete();
    } catch (const std::exception& e) {
        DbgLog((LOG_ERROR, 0, "Window message 0x%04X: exception \"%s\" dropped", nMsg, e.what()));
    } catch (...) {
        DbgLog((LOG_ERROR, 0, "Window message 0x%04X: unknown exception dropped", nMsg));
    }
    // The handler may already have deleted the object, so the pointer is only compared with the
    // map entry before use. Checking after WindowProc lets the object handle WM_NCDESTROY itself
    // first.
    if (nMsg == WM_NCDESTROY && WndMap().LookupPermanent(hWnd) == pWnd)
        pWnd->FinishNcDestroy();
    state.msgCur = saved;
    state.routing = savedGuard;
    return lResult;
}

// With an object the message goes to its WindowProc. Without one, as after the object has gone, it
// passes straight to the original procedure kept in the window property.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = WndMap().LookupPermanent(hWnd);
    if (pWnd != nullptr)
        return AfxCallWndProc(pWnd, hWnd, message, wParam, lParam);
    WNDPROC super = (WNDPROC)::GetPropA(hWnd, kSuperProcProp);
    // The property is read above before it is removed, so this last message still reaches the
    // original procedure.
    if (message == WM_NCDESTROY)
        ::RemovePropA(hWnd, kSuperProcProp);
    // Calling AfxWndProc as its own predecessor would recurse without end.
    if (super != NULL && super != AfxWndProc)
        return ::CallWindowProcA(super, hWnd, message, wParam, lParam);
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

// The message map gets the first chance; what it leaves unhandled goes to DefWindowProc. An
// override sees messages before either.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

// A subclassed control keeps its built-in behaviour through m_pfnSuper. Objects that did not
// install the procedure use the system default.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper != NULL)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Repeats the message as it arrived, so changing a handler's by-value arguments does not affect
// it. It is meaningful only while a message is being handled on this thread.
LRESULT CWnd::Default()
{
    const MSG& msg = AfxGetWinState().msgCur;
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

namespace {
// The colour messages have consecutive numbers, which makes a range test enough.
bool IsCtlColor(UINT message)
{
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

// The child that a reflectable parent message is about (null when none).
HWND ReflectionChild(HWND hWndParent, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsCtlColor(message))
        return (HWND)lParam;
    switch (message) {
    case WM_DRAWITEM: {
        auto* p = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
        // For a menu item hwndItem holds a menu handle, which must not be taken for a child
        // window.
        return p != nullptr && p->CtlType != ODT_MENU ? p->hwndItem : NULL;
    }
    // This structure carries no window handle, only the control's id, so the child has to be
    // looked up.
    case WM_MEASUREITEM: {
        auto* p = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
        return p != nullptr && p->CtlType != ODT_MENU ? ::GetDlgItem(hWndParent, (int)p->CtlID) : NULL;
    }
    case WM_DELETEITEM: {
        auto* p = reinterpret_cast<LPDELETEITEMSTRUCT>(lParam);
        return p != nullptr ? p->hwndItem : NULL;
    }
    case WM_COMPAREITEM: {
        auto* p = reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam);
        return p != nullptr ? p->hwndItem : NULL;
    }
    // For the window's own scroll bars lParam is null, so nothing is reflected then.
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
        return (HWND)lParam;
    case WM_PARENTNOTIFY: {
        // Only for these two events is lParam the child's handle; for mouse clicks it holds
        // coordinates.
        UINT event = LOWORD(wParam);
        return event == WM_CREATE || event == WM_DESTROY ? (HWND)lParam : NULL;
    }
    default:
        return NULL;
    }
}

// Has to name the same messages as ReflectionChild: one missing here is not offered to the child.
bool IsReflectable(UINT message)
{
    if (IsCtlColor(message))
        return true;
    switch (message) {
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
        return true;
    default:
        return false;
    }
}

// A CCmdUI that only records whether the command is enabled.
class CTestCmdUI : public CCmdUI {
public:
    // Starts TRUE, so a command without an update handler counts as enabled.
    BOOL m_bEnabled = TRUE;
    void Enable(BOOL bOn) override
    {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    // The remaining setters do nothing, as no menu item or button stands behind this test.
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCSTR) override {}
};
}  // namespace

// The key selects the map entry while the original message travels in the call. The two differ for
// colour messages, all found under WM_CTLCOLOR, and for reflected ones.
BOOL CWnd::DispatchMapMessage(UINT nKey, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const AFX_MSGMAP_ENTRY* pEntry = FindMessageEntry(nKey, 0, 0);
    if (pEntry == nullptr)
        return FALSE;
    AFX_MSGCALL call = {message, wParam, lParam, 0, 0, nullptr, 0};
    // An entry's thunk may decline, in which case the message counts as unhandled and goes on to
    // the next candidate.
    if (!pEntry->pfnThunk(this, call))
        return FALSE;
    if (pResult != nullptr)
        *pResult = call.lResult;
    return TRUE;
}

// TRUE means handled, with the result in *pResult; FALSE sends the message to DefWindowProc.
// Commands and notifications have their own routes, all else tries this window's map first and
// then reflection to the child.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT lResult = 0;
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
    } else if (message == WM_NOTIFY) {
        auto* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
        // Without a header or a sender there is nothing to route by.
        if (pNMHDR == nullptr || pNMHDR->hwndFrom == NULL)
            return FALSE;
        if (!OnNotify(wParam, lParam, &lResult))
            return FALSE;
    } else if (DispatchMapMessage(message, message, wParam, lParam, &lResult)) {
    } else if (IsCtlColor(message) && DispatchMapMessage(WM_CTLCOLOR, message, wParam, lParam, &lResult)) {
    } else if (IsReflectable(message)) {
        HWND hWndChild = ReflectionChild(m_hWnd, message, wParam, lParam);
        if (!ReflectToChild(hWndChild, message, wParam, lParam, &lResult)) {
            // An owner-drawn menu item of a permanent menu draws itself.
            auto* pDraw = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
            if (message != WM_DRAWITEM || pDraw == nullptr || pDraw->CtlType != ODT_MENU)
                return FALSE;
            // For menus hwndItem is the menu's handle. Only a permanent CMenu has a derived
            // DrawItem worth calling.
            CMenu* pMenu = CMenu::FromHandlePermanent((HMENU)pDraw->hwndItem);
            if (pMenu == nullptr)
                return FALSE;
            pMenu->DrawItem(pDraw);
            lResult = TRUE;
        }
    } else {
        return FALSE;
    }
    if (pResult != nullptr)
        *pResult = lResult;
    return TRUE;
}

// FALSE means that the child did not take the message and the parent should carry on. The test
// against m_hWnd prevents a window from reflecting to itself, and children without a permanent
// object are skipped.
BOOL CWnd::ReflectToChild(HWND hWndChild, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (hWndChild == NULL || hWndChild == m_hWnd)
        return FALSE;
    CWnd* pChild = FromHandlePermanent(hWndChild);
    if (pChild == nullptr)
        return FALSE;
    return pChild->OnChildNotify(message, wParam, lParam, pResult);
}

// The child's side of reflection: an override sees the parent's message before the child's message
// map does.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND) {
        int nCode = HIWORD(wParam);
        // Reflected entries are stored under id 0 with WM_REFLECT_BASE added to the message, which
        // keeps them apart from ordinary ones. Naming CCmdTarget bypasses the virtual routing, so
        // only the child's own map is searched.
        if (!CCmdTarget::OnCmdMsg(0, MAKELONG(nCode, WM_REFLECT_BASE + WM_COMMAND), NULL, NULL))
            return FALSE;
        if (pResult != nullptr)
            *pResult = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        auto* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
        AFX_NOTIFY notify = {pResult, pNMHDR};
        // MAKELONG keeps the low 16 bits of the notification code, so NM_CLICK (-2) becomes 0xFFFE
        // in the lower half.
        return CCmdTarget::OnCmdMsg(0, MAKELONG(pNMHDR->code, WM_REFLECT_BASE + WM_NOTIFY), &notify, NULL);
    }
    // All colour messages share one reflected key; the handler still receives the real message
    // number.
    if (IsCtlColor(message))
        return DispatchMapMessage(WM_REFLECT_BASE + WM_CTLCOLOR, message, wParam, lParam, pResult);
    if (IsReflectable(message))
        return DispatchMapMessage(WM_REFLECT_BASE + message, message, wParam, lParam, pResult);
    return FALSE;
}

// A null control handle marks a menu item or accelerator. A control's notification goes to its own
// object first, and then by id through the command routing.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    HWND hWndCtrl = (HWND)lParam;
    int nCode = HIWORD(wParam);
    if (hWndCtrl == NULL) {
        // A menu item or an accelerator: not while it is disabled.
        if (nID == 0)
            return FALSE;
        CTestCmdUI state;
        state.m_nID = nID;
        // Asks the update handlers about the current state, because an accelerator can fire while
        // no menu is open to show the item greyed.
        OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, NULL);
        if (!state.m_bEnabled) {
            DbgLog((LOG_TRACE, 3, "Command %u ignored: it is disabled", nID));
            // Reported as handled, so the disabled command does not reach default processing
            // either.
            return TRUE;
        }
        // The high word is 0 for menus and 1 for accelerators; both become CN_COMMAND so that one
        // map entry serves them.
        nCode = CN_COMMAND;
    } else {
        LRESULT lResult = 0;
        if (ReflectToChild(hWndCtrl, WM_COMMAND, wParam, lParam, &lResult))
            return TRUE;
        if (nID == 0)
            return FALSE;
    }
    return OnCmdMsg(nID, nCode, NULL, NULL);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    auto* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    HWND hWndCtrl = pNMHDR->hwndFrom;
    if (ReflectToChild(hWndCtrl, WM_NOTIFY, 0, lParam, pResult))
        return TRUE;
    // The id is taken from the sending window itself, and the header's idFrom is used only when
    // that gives 0.
    UINT nID = (UINT)::GetDlgCtrlID(hWndCtrl);
    if (nID == 0)
        nID = (UINT)pNMHDR->idFrom;
    // The handler writes its result through this structure straight into the caller's pResult.
    AFX_NOTIFY notify = {pResult, pNMHDR};
    return OnCmdMsg(nID, MAKELONG(pNMHDR->code, WM_NOTIFY), &notify, NULL);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

// Goes from the message's window upwards, so a child can consume a key before its dialog sees it.
// Windows without a permanent object are passed over, not treated as the end.
BOOL CWnd::WalkPreTranslateTree(MSG* pMsg)
{
    for (HWND hWnd = pMsg->hwnd; hWnd != NULL;) {
        CWnd* pWnd = FromHandlePermanent(hWnd);
        if (pWnd != nullptr && pWnd->PreTranslateMessage(pMsg))
            return TRUE;
        // Up to the top-level window, not on to its owner.
        if ((::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD) == 0)
            break;
        hWnd = ::GetParent(hWnd);
    }
    return FALSE;
}

// ---- update of dialog controls ----------------------------------------------------------------

void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    // Without a window the child walk would start at the desktop's top-level
    // windows and update those.
    if (m_hWnd == NULL)
        return;
    CCmdUI state;
    // One stack object is reused for all children, which avoids a temporary map entry for each.
    CWnd wndTemp(NULL);  // a plain holder for the child being updated
    for (HWND hWndChild = ::GetTopWindow(m_hWnd); hWndChild != NULL; hWndChild = ::GetWindow(hWndChild, GW_HWNDNEXT)) {
        wndTemp.m_hWnd = hWndChild;
        state.m_nID = (UINT)::GetDlgCtrlID(hWndChild);
        state.m_pOther = &wndTemp;

        // The child's own object may answer for itself.
        CWnd* pChild = FromHandlePermanent(hWndChild);
        if (pChild != nullptr &&
            pChild->CCmdTarget::OnCmdMsg(0, MAKELONG(0xFFFF, WM_COMMAND + WM_REFLECT_BASE), &state, NULL))
            continue;
        // This window's own handlers (its map only, no routing).
        if (CCmdTarget::OnCmdMsg(state.m_nID, CN_UPDATE_COMMAND_UI, &state, NULL))
            continue;

        // Only push buttons are disabled for want of a handler.
        BOOL bDisable = bDisableIfNoHndler;
        if (bDisable) {
            // The control is asked what it is instead of being judged by class name, so custom
            // buttons that answer WM_GETDLGCODE properly are covered too.
            if ((::SendMessageA(hWndChild, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) == 0) {
                bDisable = FALSE;
            } else {
                // The low four bits of a button's style are its type: 0x50010003 & 0x0F is 3,
                // BS_AUTOCHECKBOX. These automatic types and group boxes work without a command
                // handler and so stay enabled.
                UINT nStyle = (UINT)(::GetWindowLongA(hWndChild, GWL_STYLE) & 0x0F);
                if (nStyle == (UINT)BS_AUTOCHECKBOX || nStyle == (UINT)BS_AUTO3STATE || nStyle == (UINT)BS_GROUPBOX ||
                    nStyle == (UINT)BS_AUTORADIOBUTTON)
                    bDisable = FALSE;
            }
        }
        state.DoUpdate(pTarget, bDisable);
    }
    wndTemp.m_hWnd = NULL;
}

// ---- data exchange --------------------------------------------------------------------------------

void CWnd::DoDataExchange(CDataExchange*) {}

// TRUE copies from the controls to the members, FALSE the other way. A failed conversion or
// validation arrives as an exception and becomes FALSE; nothing is rolled back here.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
        return TRUE;
    } catch (CUserException* e) {
        e->Delete();  // the user was told already
    } catch (CException* e) {
        CString text = e->GetErrorMessage();
        DbgLog((LOG_ERROR, 1, "UpdateData: %s", (LPCSTR)text));
        e->Delete();
    }
    return FALSE;
}

// ---- small members -----------------------------------------------------------------------------------

namespace {
BOOL ModifyWindowLong(HWND hWnd, int nIndex, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD dwStyle = (DWORD)::GetWindowLongA(hWnd, nIndex);
    // Bits are removed before others are added, so a bit named in both ends up set: 0x7 with
    // remove 0x6 and add 0x4 gives 0x5.
    DWORD dwNewStyle = (dwStyle & ~dwRemove) | dwAdd;
    // FALSE also means that nothing needed to change; the window is then not repositioned or
    // redrawn.
    if (dwStyle == dwNewStyle)
        return FALSE;
    ::SetWindowLongA(hWnd, nIndex, (LONG)dwNewStyle);
    // Windows caches frame data, so a border change shows only with SWP_FRAMECHANGED among the
    // flags. The fixed flags keep size, position, order and activation.
    if (nFlags != 0)
        ::SetWindowPos(hWnd, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyWindowLong(hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyWindowLong(hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyStyle(m_hWnd, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyStyleEx(m_hWnd, dwRemove, dwAdd, nFlags);
}

void CWnd::GetWindowText(CString& rString) const
{
    // The reported length can exceed the real one for ANSI text, so ReleaseBuffer sets the final
    // length from the terminator. The extra one in the count below is for that terminator.
    int nLen = ::GetWindowTextLengthA(m_hWnd);
    ::GetWindowTextA(m_hWnd, rString.GetBufferSetLength(nLen), nLen + 1);
    rString.ReleaseBuffer();
}

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    // Emptied first, so a missing control gives an empty string and 0, the same answer as a
    // control without text.
    rString.Empty();
    HWND hWnd = ::GetDlgItem(m_hWnd, nID);
    if (hWnd == NULL)
        return 0;
    int nLen = ::GetWindowTextLengthA(hWnd);
    ::GetWindowTextA(hWnd, rString.GetBufferSetLength(nLen), nLen + 1);
    rString.ReleaseBuffer();
    return rString.GetLength();
}

// The window stores only the font's handle and does not own it, so the font has to outlive its use
// there.
void CWnd::SetFont(CFont* pFont, BOOL bRedraw)
{
    ::SendMessageA(m_hWnd, WM_SETFONT, (WPARAM)pFont->GetSafeHandle(), bRedraw);
}

CFont* CWnd::GetFont() const
{
    return CFont::FromHandle((HFONT)::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
}

// Each child receives the message before its own children do. Return values are discarded.
void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep)
{
    if (m_hWnd == NULL)
        return;  // not to every top-level window
    for (HWND hWndChild = ::GetTopWindow(m_hWnd); hWndChild != NULL; hWndChild = ::GetWindow(hWndChild, GW_HWNDNEXT)) {
        ::SendMessageA(hWndChild, message, wParam, lParam);
        // The child is wrapped in a plain holder, so the recursion works for windows without an
        // object and adds nothing to the maps.
        if (bDeep && ::GetTopWindow(hWndChild) != NULL)
            CWnd(hWndChild).SendMessageToDescendants(message, wParam, lParam, TRUE);
    }
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

// Searches depth first: a child, then its whole subtree, then the next sibling. With bOnlyPerm a
// matching id without a permanent object does not end the search.
CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const
{
    if (m_hWnd == NULL)
        return nullptr;  // top-level windows are nobody's descendants
    for (HWND hWndChild = ::GetTopWindow(m_hWnd); hWndChild != NULL; hWndChild = ::GetWindow(hWndChild, GW_HWNDNEXT)) {
        if (::GetDlgCtrlID(hWndChild) == nID) {
            CWnd* pWnd = bOnlyPerm ? FromHandlePermanent(hWndChild) : FromHandle(hWndChild);
            if (pWnd != nullptr)
                return pWnd;
        }
        if (::GetTopWindow(hWndChild) != NULL) {
            CWnd holder(hWndChild);
            if (CWnd* pWnd = holder.GetDescendantWindow(nID, bOnlyPerm))
                return pWnd;
        }
    }
    return nullptr;
}

// Both ends of the id range are included, and 0 means that no button is checked.
int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const
{
    for (int nID = nIDFirstButton; nID <= nIDLastButton; nID++) {
        if (::IsDlgButtonChecked(m_hWnd, nID))
            return nID;
    }
    return 0;
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const
{
    return FromHandle(::GetNextDlgTabItem(m_hWnd, pWndCtl->GetSafeHwnd(), bPrevious));
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious) const
{
    return FromHandle(::GetNextDlgGroupItem(m_hWnd, pWndCtl->GetSafeHwnd(), bPrevious));
}

CWnd* CWnd::GetOwner() const
{
    HWND hWndOwner = ::GetWindow(m_hWnd, GW_OWNER);
    // A child window has no owner, so its parent is returned instead.
    return FromHandle(hWndOwner != NULL ? hWndOwner : ::GetParent(m_hWnd));
}

CWnd* CWnd::GetTopLevelParent() const
{
    if (m_hWnd == NULL)
        return nullptr;
    return FromHandle(::GetAncestor(m_hWnd, GA_ROOT));
}

// A RECT is laid out as two points, top-left and bottom-right, and each is converted in turn.
void CWnd::ClientToScreen(LPRECT lpRect) const
{
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
}

void CWnd::ScreenToClient(LPRECT lpRect) const
{
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
}

// Children are placed in their parent's client coordinates, top-level windows in screen
// coordinates. The final position must use the same system as the area it is clamped to.
void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    DWORD dwStyle = GetStyle();
    RECT rcDlg;
    ::GetWindowRect(m_hWnd, &rcDlg);
    RECT rcArea, rcCenter;
    HWND hWndCenter = pAlternateOwner->GetSafeHwnd();
    if (dwStyle & WS_CHILD) {
        HWND hWndParent = ::GetParent(m_hWnd);
        ::GetClientRect(hWndParent, &rcArea);
        ::GetClientRect(hWndCenter != NULL ? hWndCenter : hWndParent, &rcCenter);
        ::MapWindowPoints(hWndCenter != NULL ? hWndCenter : hWndParent, hWndParent,
                          reinterpret_cast<LPPOINT>(&rcCenter), 2);
    } else {
        if (hWndCenter == NULL)
            hWndCenter = ::GetWindow(m_hWnd, GW_OWNER);
        // A hidden or minimised owner, or one that is itself a child, gives no useful centre, so
        // the monitor's work area is used instead.
        if (hWndCenter != NULL && (!::IsWindowVisible(hWndCenter) || ::IsIconic(hWndCenter) ||
                                   (::GetWindowLongA(hWndCenter, GWL_STYLE) & WS_CHILD)))
            hWndCenter = NULL;
        HMONITOR hMonitor = ::MonitorFromWindow(hWndCenter != NULL ? hWndCenter : m_hWnd, MONITOR_DEFAULTTONEAREST);
        MONITORINFO mi = {};
        mi.cbSize = sizeof(mi);
        ::GetMonitorInfoA(hMonitor, &mi);
        rcArea = mi.rcWork;
        if (hWndCenter != NULL)
            ::GetWindowRect(hWndCenter, &rcCenter);
        else
            rcCenter = rcArea;
    }
    int cx = rcDlg.right - rcDlg.left, cy = rcDlg.bottom - rcDlg.top;
    // With a centre area from 0 to 1000 and a width of 300, x is 500 - 150 = 350.
    int x = (rcCenter.left + rcCenter.right) / 2 - cx / 2;
    int y = (rcCenter.top + rcCenter.bottom) / 2 - cy / 2;
    // The right edge is corrected before the left, and the bottom before the top, so an oversized
    // window keeps its top-left corner visible. Width 1000 in an area from 0 to 800 gives x -100,
    // then -200, and finally 0.
    if (x + cx > rcArea.right)
        x = rcArea.right - cx;
    if (x < rcArea.left)
        x = rcArea.left;
    if (y + cy > rcArea.bottom)
        y = rcArea.bottom - cy;
    if (y < rcArea.top)
        y = rcArea.top;
    ::SetWindowPos(m_hWnd, NULL, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Each context from GetDC or GetWindowDC has to go back through ReleaseDC on the same window. One
// from BeginPaint is ended by EndPaint instead.
CDC* CWnd::GetDC()
{
    return CDC::FromHandle(::GetDC(m_hWnd));
}

CDC* CWnd::GetWindowDC()
{
    return CDC::FromHandle(::GetWindowDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* pDC)
{
    return ::ReleaseDC(m_hWnd, pDC->GetSafeHdc());
}

CDC* CWnd::BeginPaint(LPPAINTSTRUCT lpPaint)
{
    return CDC::FromHandle(::BeginPaint(m_hWnd, lpPaint));
}

BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask) const
{
    // Size and mask are filled in here, overwriting whatever the caller had put there.
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo);
}

CMenu* CWnd::GetMenu() const
{
    return CMenu::FromHandle(::GetMenu(m_hWnd));
}

BOOL CWnd::SetMenu(CMenu* pMenu)
{
    return ::SetMenu(m_hWnd, pMenu->GetSafeHmenu());
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const
{
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}

void CWnd::DragAcceptFiles(BOOL bAccept)
{
    // Sets or clears the extended style that marks a window as accepting dropped files; no frame
    // refresh is requested.
    ModifyStyleEx(bAccept ? 0 : WS_EX_ACCEPTFILES, bAccept ? WS_EX_ACCEPTFILES : 0);
}

// Shows the box directly with this window as owner, so it does not pass through
// CWinApp::DoMessageBox.
int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    if (lpszCaption == NULL)
        lpszCaption = AfxGetAppName();
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption, nType);
}

// ---- default handlers ---------------------------------------------------------------------------------

int CWnd::OnCreate(LPCREATESTRUCT)
{
    // This and the handlers below forward the message in progress to the previous procedure. Their
    // parameters are unused because Default reads the recorded message. For WM_CREATE a result of
    // -1 abandons the creation, so an override should check what the base returns.
    return (int)Default();
}
void CWnd::OnDestroy()
{
    Default();
}
void CWnd::OnNcDestroy()
{
    Default();
}
void CWnd::OnClose()
{
    Default();
}
// An override that paints by itself must call BeginPaint and EndPaint; otherwise the area stays
// invalid and WM_PAINT keeps coming.
void CWnd::OnPaint()
{
    Default();
}
void CWnd::OnNcPaint()
{
    Default();
}
void CWnd::OnSysColorChange()
{
    Default();
}
void CWnd::OnMouseLeave()
{
    Default();
}
void CWnd::OnCancelMode()
{
    Default();
}
void CWnd::OnEnterSizeMove()
{
    Default();
}
void CWnd::OnExitSizeMove()
{
    Default();
}
void CWnd::OnSize(UINT, int, int)
{
    Default();
}
void CWnd::OnMove(int, int)
{
    Default();
}
void CWnd::OnSizing(UINT, LPRECT)
{
    Default();
}
void CWnd::OnMoving(UINT, LPRECT)
{
    Default();
}
// Non-zero says the background is erased, which keeps the system from asking for it again at
// BeginPaint.
BOOL CWnd::OnEraseBkgnd(CDC*)
{
    return (BOOL)Default();
}
void CWnd::OnTimer(UINT_PTR)
{
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnMButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnMButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnMButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnMouseHover(UINT, CPoint)
{
    Default();
}
// The system default hands an unused wheel message on to the parent window, so calling this lets
// an enclosing window scroll.
BOOL CWnd::OnMouseWheel(UINT, short, CPoint)
{
    return (BOOL)Default();
}
void CWnd::OnKeyDown(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnSysKeyDown(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnSysKeyUp(UINT, UINT, UINT)
{
    Default();
}
// The system default asks the parent first and then sets the class cursor, so an override that
// sets its own cursor should return TRUE without calling this.
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT)
{
    return (BOOL)Default();
}
void CWnd::OnSetFocus(CWnd*)
{
    Default();
}
void CWnd::OnKillFocus(CWnd*)
{
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT)
{
    Default();
}
// The structure is reached through lParam, so changes that an override makes in it before calling
// this are seen by the default processing, unlike changes to by-value arguments.
void CWnd::OnWindowPosChanging(WINDOWPOS*)
{
    Default();
}
void CWnd::OnWindowPosChanged(WINDOWPOS*)
{
    Default();
}
void CWnd::OnGetMinMaxInfo(MINMAXINFO*)
{
    Default();
}
void CWnd::OnDropFiles(HDROP)
{
    Default();
}
// The system default passes the request up to the parent, so a container can offer the menu for
// its children.
void CWnd::OnContextMenu(CWnd*, CPoint)
{
    Default();
}
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL)
{
    Default();
}
LRESULT CWnd::OnNcHitTest(CPoint)
{
    return Default();
}
void CWnd::OnNcLButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnNcLButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnNcLButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnNcMouseMove(UINT, CPoint)
{
    Default();
}
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*)
{
    Default();
}
void CWnd::OnCaptureChanged(CWnd*)
{
    Default();
}
void CWnd::OnActivate(UINT, CWnd*, BOOL)
{
    Default();
}
void CWnd::OnActivateApp(BOOL, DWORD)
{
    Default();
}
int CWnd::OnMouseActivate(CWnd*, UINT, UINT)
{
    return (int)Default();
}
void CWnd::OnEnable(BOOL)
{
    Default();
}
// Moving, sizing and closing from the system menu happen in the default processing, so an override
// should call this for each command it does not handle itself.
void CWnd::OnSysCommand(UINT, LPARAM)
{
    Default();
}
HCURSOR CWnd::OnQueryDragIcon()
{
    return (HCURSOR)Default();
}
// UpdateDialogControls reads the DLGC_BUTTON bit of this answer to tell buttons from other
// controls.
UINT CWnd::OnGetDlgCode()
{
    return (UINT)Default();
}
BOOL CWnd::OnHelpInfo(HELPINFO*)
{
    return (BOOL)Default();
}
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*)
{
    return (BOOL)Default();
}

// The reflecting defaults: the control's object first, then the default
// processing of the message in progress.
namespace {
// A map entry in the parent ends the search in OnWndMsg before its own reflection step. An
// override calling the base handler gets here, which gives the child its chance after all, with
// the message's original parameters.
LRESULT ReflectOrDefault(CWnd* pWnd, HWND hWndChild, LRESULT (CWnd::*pfnDefault)())
{
    const MSG& msg = AfxGetWinState().msgCur;
    LRESULT lResult = 0;
    if (pWnd->ReflectToChild(hWndChild, msg.message, msg.wParam, msg.lParam, &lResult))
        return lResult;
    return (pWnd->*pfnDefault)();
}
}  // namespace

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT)
{
    return (HBRUSH)ReflectOrDefault(this, pWnd->GetSafeHwnd(), &CWnd::Default);
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    // Follows the same rule as OnWndMsg: a permanent menu draws its own items, and other menus get
    // the default processing.
    if (lpDrawItemStruct != nullptr && lpDrawItemStruct->CtlType == ODT_MENU) {
        if (CMenu* pMenu = CMenu::FromHandlePermanent((HMENU)lpDrawItemStruct->hwndItem)) {
            pMenu->DrawItem(lpDrawItemStruct);
            return;
        }
        Default();
        return;
    }
    ReflectOrDefault(this, lpDrawItemStruct != nullptr ? lpDrawItemStruct->hwndItem : NULL, &CWnd::Default);
}

void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    // Stays null for menus, which have no child window, so ReflectOrDefault goes straight to the
    // default.
    HWND hWndChild = NULL;
    if (lpMeasureItemStruct != nullptr && lpMeasureItemStruct->CtlType != ODT_MENU)
        hWndChild = ::GetDlgItem(m_hWnd, (int)lpMeasureItemStruct->CtlID);
    ReflectOrDefault(this, hWndChild, &CWnd::Default);
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    // For the window's own scroll bar there is no control object; the null handle then leads to
    // the default processing.
    ReflectOrDefault(this, pScrollBar->GetSafeHwnd(), &CWnd::Default);
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    ReflectOrDefault(this, pScrollBar->GetSafeHwnd(), &CWnd::Default);
}

void CWnd::OnParentNotify(UINT message, LPARAM lParam)
{
    // lParam is a window handle only for these two events, as in ReflectionChild.
    ReflectOrDefault(this, message == WM_CREATE || message == WM_DESTROY ? (HWND)lParam : NULL, &CWnd::Default);
}

// ---- creation hook ----------------------------------------------------------------------------------------

namespace {
// Windows the system may create on the thread while our window is being
// made; they are never the object's window.
bool IsSystemHelperWindow(HWND hWnd)
{
    char name[32] = {};
    ::GetClassNameA(hWnd, name, sizeof name);
    return lstrcmpiA(name, "IME") == 0 || lstrcmpiA(name, "MSCTFIME UI") == 0;
}
}  // namespace

// Called by the system for each window about to be created on this thread. The first one that is
// not a helper window is taken as the window of the waiting object.
LRESULT CALLBACK AfxCbtFilterHook(int code, WPARAM wParam, LPARAM lParam)
{
    AfxWinState& state = AfxGetWinState();
    if (code == HCBT_CREATEWND && state.pWndInit != nullptr && !IsSystemHelperWindow((HWND)wParam)) {
        CWnd* pWnd = state.pWndInit;
        // Cleared before attaching, so a window created inside PreSubclassWindow is not given to
        // the same object. The null also tells AfxUnhookWindowCreate that the attachment took
        // place.
        state.pWndInit = nullptr;
        // Called by the system: nothing may unwind through it.
        try {
            pWnd->AttachCreated((HWND)wParam);
        } catch (CException* e) {
            e->Delete();
            DbgLog((LOG_ERROR, 0, "Window creation: exception in PreSubclassWindow dropped"));
        } catch (...) {
            DbgLog((LOG_ERROR, 0, "Window creation: exception in PreSubclassWindow dropped"));
        }
    }
    return ::CallNextHookEx(state.hCbtHook, code, wParam, lParam);
}

// Nested creations on a thread share one hook, and the object of the outer creation is put aside
// meanwhile. Each call needs a matching AfxUnhookWindowCreate, in reverse order.
void AfxHookWindowCreate(CWnd* pWnd)
{
    AfxWinState& state = AfxGetWinState();
    if (state.hCbtHook == NULL) {
        state.hCbtHook = ::SetWindowsHookExA(WH_CBT, AfxCbtFilterHook, NULL, ::GetCurrentThreadId());
        // Creation can still go on without the hook: CreateEx then attaches the object afterwards,
        // and it misses the creation messages.
        if (state.hCbtHook == NULL)
            DbgLog((LOG_ERROR, 0, "Window creation hook failed, error %lu", ::GetLastError()));
    }
    state.nCbtHookUsers++;
    state.savedInit.push_back(state.pWndInit);
    state.pWndInit = pWnd;
}

BOOL AfxUnhookWindowCreate()
{
    AfxWinState& state = AfxGetWinState();
    // Must be read before the outer creation's object is restored below. TRUE means that the hook
    // has used up the waiting object.
    BOOL bAttached = state.pWndInit == nullptr;
    if (!state.savedInit.empty()) {
        state.pWndInit = state.savedInit.back();
        state.savedInit.pop_back();
    } else {
        state.pWndInit = nullptr;
    }
    // The last creation in progress removes the hook, so other window creations on the thread do
    // not pay for it.
    if (state.nCbtHookUsers > 0 && --state.nCbtHookUsers == 0 && state.hCbtHook != NULL) {
        ::UnhookWindowsHookEx(state.hCbtHook);
        state.hCbtHook = NULL;
    }
    return bAttached;
}

// ---- registration -------------------------------------------------------------------------------------

LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    // Names stay valid for the process: callers keep the pointer.
    static auto* s_names = new std::unordered_set<std::string>;
    // Initialising a local static runs once even when several threads arrive together, so the lock
    // exists before anyone enters it.
    static CRITICAL_SECTION* s_lock = [] {
        auto* cs = new CRITICAL_SECTION;
        ::InitializeCriticalSection(cs);
        return cs;
    }();
    HINSTANCE hInst = AfxGetInstanceHandle();
    char name[96];
    // The name spells out all arguments, so equal requests share one class while any difference
    // leads to a new one.
    snprintf(name, sizeof name, "MvxAfx:%p:%x:%p:%p:%p", (void*)hInst, nClassStyle, (void*)hCursor,
             (void*)hbrBackground, (void*)hIcon);
    ::EnterCriticalSection(s_lock);
    auto it = s_names->find(name);
    if (it == s_names->end()) {
        WNDCLASSA wc = {};
        wc.style = nClassStyle;
        // The class starts with the system procedure; InstallWndProc later puts AfxWndProc in
        // front of it for each window that gets an object.
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = hInst;
        wc.hIcon = hIcon;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.lpszClassName = name;
        if (!AfxRegisterClass(&wc)) {
            ::LeaveCriticalSection(s_lock);
            DbgLog((LOG_ERROR, 0, "AfxRegisterWndClass: RegisterClass failed, error %lu", ::GetLastError()));
            // The lock is released before this, since throwing while holding it would block the
            // next caller for good.
            AfxThrowResourceException();
        }
        it = s_names->insert(name).first;
    }
    // The set keeps each string in its own node, so this pointer remains valid when later
    // insertions rehash the table.
    LPCSTR result = it->c_str();
    ::LeaveCriticalSection(s_lock);
    return result;
}

// A class that already exists under this name counts as success, without comparing its attributes.
BOOL AfxRegisterClass(WNDCLASSA* lpWndClass)
{
    WNDCLASSA existing;
    if (::GetClassInfoA(lpWndClass->hInstance, lpWndClass->lpszClassName, &existing))
        return TRUE;
    return ::RegisterClassA(lpWndClass) != 0;
}

// Leaves the control alone when its text is already right, which avoids flicker and needless
// change notifications during frequent updates.
void AfxSetWindowText(HWND hWndCtrl, LPCSTR lpszNew)
{
    if (lpszNew == NULL)
        lpszNew = "";
    int nNewLen = lstrlenA(lpszNew);
    // Holds 255 characters and the terminator, so a text of 255 is still compared and one of 256
    // is set without looking.
    char szOld[256];
    // Only short texts are compared; longer ones are always set.
    if (nNewLen >= (int)sizeof szOld || ::GetWindowTextA(hWndCtrl, szOld, sizeof szOld) != nNewLen ||
        lstrcmpA(szOld, lpszNew) != 0)
        ::SetWindowTextA(hWndCtrl, lpszNew);
}

// Runs from the first idle call and at the end of AfxWinMain, which is why pointers to temporary
// objects should not be kept from one message to the next.
void AfxTrimTempMaps()
{
    WndMap().TrimTemporary(WindowStillExists);
    AfxTrimTempMenus();
    AfxTrimTempGdiObjects();
    AfxTrimTempImageLists();
}
