// Message maps: the tables that tie window messages, commands and control
// notifications to member functions of a CCmdTarget class.
//
//   class CMyDlg : public CDialog {
//     ...
//     afx_msg void OnBrowse();
//     afx_msg void OnUpdateBrowse(CCmdUI* pCmdUI);
//     afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
//     DECLARE_MESSAGE_MAP()
//   };
//
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//     ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
//     ON_UPDATE_COMMAND_UI(IDC_BROWSE, OnUpdateBrowse)
//     ON_WM_CTLCOLOR()
//   END_MESSAGE_MAP()
//
// Each entry holds a small thunk (a captureless lambda) that unpacks the
// message and calls the handler with its typed arguments, so a handler of the
// wrong signature does not compile.  Handlers are called through the class
// named in BEGIN_MESSAGE_MAP (virtual handlers dispatch virtually).  The map
// of a class is searched before the maps of its bases; the first matching
// entry wins.
//
// Entry kinds and how they match (see CCmdTarget::OnCmdMsg and
// CWnd::OnWndMsg):
//   window message      nMessage = message, code 0, id 0
//   registered message  pnRegisteredMessage -> the message number variable
//   command / control   nMessage = WM_COMMAND, code = notification (0 for a
//                       plain command), ids nID..nLastID
//   update request      nMessage = WM_COMMAND, code 0xFFFF
//   notification        nMessage = WM_NOTIFY, code = low word of NMHDR::code
//   reflected           nMessage = WM_REFLECT_BASE + the parent's message, id 0
//
// Window-message handler signatures (ON_WM_xxx):
//   OnCreate           int (LPCREATESTRUCT)         -1 fails the creation
//   OnDestroy, OnNcDestroy, OnClose, OnPaint, OnNcPaint, OnSysColorChange,
//   OnMouseLeave, OnCancelMode, OnEnterSizeMove, OnExitSizeMove   void ()
//   OnSize             void (UINT nType, int cx, int cy)
//   OnMove             void (int x, int y)
//   OnSizing, OnMoving void (UINT nSide, LPRECT lpRect)
//   OnEraseBkgnd       BOOL (CDC* pDC)
//   OnTimer            void (UINT_PTR nIDEvent)
//   OnLButtonDown ... OnMButtonDblClk, OnMouseMove, OnMouseHover
//                      void (UINT nFlags, CPoint point)
//   OnMouseWheel       BOOL (UINT nFlags, short zDelta, CPoint pt)
//   OnKeyDown, OnKeyUp, OnChar, OnSysKeyDown, OnSysKeyUp
//                      void (UINT nChar, UINT nRepCnt, UINT nFlags)
//   OnSetCursor        BOOL (CWnd* pWnd, UINT nHitTest, UINT message)
//   OnHScroll, OnVScroll  void (UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
//   OnCtlColor         HBRUSH (CDC* pDC, CWnd* pWnd, UINT nCtlColor)
//   OnDrawItem         void (int nIDCtl, LPDRAWITEMSTRUCT)
//   OnMeasureItem      void (int nIDCtl, LPMEASUREITEMSTRUCT)
//   OnSetFocus         void (CWnd* pOldWnd);  OnKillFocus void (CWnd* pNewWnd)
//   OnShowWindow       void (BOOL bShow, UINT nStatus)
//   OnWindowPosChanging, OnWindowPosChanged  void (WINDOWPOS*)
//   OnGetMinMaxInfo    void (MINMAXINFO*)
//   OnDropFiles        void (HDROP)
//   OnContextMenu      void (CWnd* pWnd, CPoint pos)
//   OnInitMenuPopup    void (CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
//   OnNcHitTest        LRESULT (CPoint point)
//   OnNcLButtonDown, OnNcLButtonUp, OnNcLButtonDblClk, OnNcMouseMove
//                      void (UINT nHitTest, CPoint point)
//   OnNcCalcSize       void (BOOL bCalcValidRects, NCCALCSIZE_PARAMS*)
//   OnCaptureChanged   void (CWnd* pWnd)
//   OnActivate         void (UINT nState, CWnd* pWndOther, BOOL bMinimized)
//   OnActivateApp      void (BOOL bActive, DWORD dwThreadID)
//   OnMouseActivate    int (CWnd* pDesktopWnd, UINT nHitTest, UINT message)
//   OnEnable           void (BOOL bEnable)
//   OnSysCommand       void (UINT nID, LPARAM lParam)
//   OnQueryDragIcon    HCURSOR ()
//   OnGetDlgCode       UINT ()
//   OnHelpInfo         BOOL (HELPINFO*)
//   OnCopyData         BOOL (CWnd* pWnd, COPYDATASTRUCT*)
//   OnParentNotify     void (UINT message, LPARAM lParam)
//   OnSetFont          is not a map entry: use ON_MESSAGE(WM_SETFONT, ...)
// Reflected forms, handled by the control itself before its parent:
//   ON_WM_CTLCOLOR_REFLECT     HBRUSH CtlColor(CDC*, UINT nCtlColor); a null
//                              brush leaves the request to the parent
//   ON_WM_DRAWITEM_REFLECT     void DrawItem(LPDRAWITEMSTRUCT)
//   ON_WM_MEASUREITEM_REFLECT  void MeasureItem(LPMEASUREITEMSTRUCT)
//   ON_WM_HSCROLL_REFLECT, ON_WM_VSCROLL_REFLECT  void HScroll/VScroll(UINT nSBCode, UINT nPos)
//   ON_WM_PARENTNOTIFY_REFLECT void ParentNotify(UINT message, LPARAM lParam)
// Commands:
//   ON_COMMAND(id, f)            void f()
//   ON_COMMAND_EX(id, f)         BOOL f(UINT nID)   FALSE routes on
//   ON_COMMAND_RANGE(a, b, f)    void f(UINT nID)
//   ON_COMMAND_EX_RANGE(a, b, f) BOOL f(UINT nID)
//   ON_UPDATE_COMMAND_UI(id, f), ON_UPDATE_COMMAND_UI_RANGE(a, b, f)
//                                void f(CCmdUI*)    ContinueRouting routes on
//   ON_UPDATE_COMMAND_UI_REFLECT(f)  void f(CCmdUI*) a control's own update
//   ON_CONTROL(code, id, f)      void f()
//   ON_CONTROL_RANGE(code, a, b, f)  void f(UINT nID)
//   ON_CONTROL_REFLECT(code, f)  void f();  ON_CONTROL_REFLECT_EX: BOOL f()
//   ON_BN_*, ON_EN_*, ON_CBN_*, ON_LBN_*, ON_STN_*(id, f)   void f()
//   ON_NOTIFY(code, id, f)       void f(NMHDR*, LRESULT*)
//   ON_NOTIFY_RANGE(code, a, b, f)   void f(UINT nID, NMHDR*, LRESULT*)
//   ON_NOTIFY_EX(code, id, f), ON_NOTIFY_EX_RANGE   BOOL f(UINT nID, NMHDR*, LRESULT*)
//   ON_NOTIFY_REFLECT(code, f)   void f(NMHDR*, LRESULT*)
//   ON_NOTIFY_REFLECT_EX(code, f)    BOOL f(NMHDR*, LRESULT*)  FALSE lets the parent see it
//   ON_MESSAGE(msg, f), ON_REGISTERED_MESSAGE(var, f)   LRESULT f(WPARAM, LPARAM)
#pragma once

#include "AfxDefs.h"

class CCmdTarget;

// Handlers are marked for the reader only.
#ifndef afx_msg
#define afx_msg
#endif

// Command-routing codes of OnCmdMsg.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI (-1)

// A parent's message as its child sees it when it is reflected (the child's
// map holds WM_REFLECT_BASE + message).
#define WM_REFLECT_BASE 0xBC00
// The common key of the seven WM_CTLCOLORxxx messages in message maps.
#ifndef WM_CTLCOLOR
#define WM_CTLCOLOR 0x0019
#endif

// What a thunk gets: the window message, or the routed command.
struct AFX_MSGCALL {
    UINT message;  // the window message (for WM_CTLCOLOR: the real one)
    WPARAM wParam;
    LPARAM lParam;
    UINT nID;         // command or control id (routed commands)
    UINT nCode;       // low word of the notification code
    void* pExtra;     // CCmdUI* for update requests, AFX_NOTIFY* for WM_NOTIFY
    LRESULT lResult;  // the window message's result
};

// A thunk returns TRUE when its handler handled the message.
typedef BOOL (*AFX_PMSGTHUNK)(CCmdTarget* pTarget, AFX_MSGCALL& call);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    const UINT* pnRegisteredMessage;  // ON_REGISTERED_MESSAGE only
    AFX_PMSGTHUNK pfnThunk;           // null ends the table
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();  // null for the root
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The extra argument of routed WM_NOTIFY messages.
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// Filled by OnCmdMsg when its handler-info argument is not null: the call is
// then a query ("is there a handler?") and never runs the handler.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
    const AFX_MSGMAP_ENTRY* pEntry;
};

#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
    static const AFX_MSGMAP* GetThisMessageMap();                                                                      \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const                                                                  \
    {                                                                                                                  \
        return GetThisMessageMap();                                                                                    \
    }                                                                                                                  \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                                    \
    {                                                                                                                  \
        typedef theClass ThisClass;                                                                                    \
        typedef baseClass TheBaseClass;                                                                                \
        static const AFX_MSGMAP_ENTRY s_entries[] = {

#define END_MESSAGE_MAP()                                                                                              \
    {                                                                                                                  \
        0, 0, 0, 0, nullptr, nullptr                                                                                   \
    }                                                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    static_assert(sizeof(ThisClass) > 0, "message map of an incomplete class");                                        \
    static const AFX_MSGMAP s_map = {&TheBaseClass::GetThisMessageMap, s_entries};                                     \
    return &s_map;                                                                                                     \
    }

// The thunk of an entry: t is the target, c the AFX_MSGCALL, p the target as
// ThisClass.
#define AFX_THUNK(...)                                                                                                 \
    [](CCmdTarget* t, AFX_MSGCALL& c) -> BOOL {                                                                        \
        ThisClass* p = static_cast<ThisClass*>(t);                                                                     \
        (void)p;                                                                                                       \
        (void)c;                                                                                                       \
        __VA_ARGS__                                                                                                    \
    }

// A window-message entry whose handler's result is the message result.
#define AFX_WM_ENTRY(msg, ...) {(UINT)(msg), 0, 0, 0, nullptr, AFX_THUNK(__VA_ARGS__)},

#define AFX_POINT_OF(lp) CPoint((short)LOWORD(lp), (short)HIWORD(lp))

// ---- commands and update requests -------------------------------------------
#define ON_COMMAND(id, memberFxn)                                                                                      \
    {                                                                                                                  \
        WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), nullptr, AFX_THUNK(p->memberFxn(); return TRUE;)               \
    }                                                                                                                  \
    ,
#define ON_COMMAND_EX(id, memberFxn)                                                                                   \
    {                                                                                                                  \
        WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), nullptr, AFX_THUNK(return p->memberFxn(c.nID);)                \
    }                                                                                                                  \
    ,
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                                        \
    {                                                                                                                  \
        WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), nullptr, AFX_THUNK(p->memberFxn(c.nID); return TRUE;)      \
    }                                                                                                                  \
    ,
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn)                                                                     \
    {                                                                                                                  \
        WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), nullptr, AFX_THUNK(return p->memberFxn(c.nID);)            \
    }                                                                                                                  \
    ,

#define AFX_UPDATE_THUNK(memberFxn)                                                                                    \
    AFX_THUNK(CCmdUI* ui = static_cast<CCmdUI*>(c.pExtra); if (ui == nullptr) return FALSE;                            \
              ui->m_bContinueRouting = FALSE; p->memberFxn(ui); return !ui->m_bContinueRouting;)
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                                            \
    {WM_COMMAND, 0xFFFF, (UINT)(id), (UINT)(id), nullptr, AFX_UPDATE_THUNK(memberFxn)},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                                              \
    {WM_COMMAND, 0xFFFF, (UINT)(id), (UINT)(idLast), nullptr, AFX_UPDATE_THUNK(memberFxn)},
#define ON_UPDATE_COMMAND_UI_REFLECT(memberFxn)                                                                        \
    {WM_REFLECT_BASE + WM_COMMAND, 0xFFFF, 0, 0, nullptr, AFX_UPDATE_THUNK(memberFxn)},

// ---- control notifications (WM_COMMAND) ---------------------------------------
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                                                         \
    {                                                                                                                  \
        WM_COMMAND, (WORD)(wNotifyCode), (UINT)(id), (UINT)(id), nullptr, AFX_THUNK(p->memberFxn(); return TRUE;)      \
    }                                                                                                                  \
    ,
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)                                                           \
    {                                                                                                                  \
        WM_COMMAND, (WORD)(wNotifyCode), (UINT)(id), (UINT)(idLast), nullptr,                                          \
            AFX_THUNK(p->memberFxn(c.nID); return TRUE;)                                                               \
    }                                                                                                                  \
    ,
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn)                                                                     \
    {                                                                                                                  \
        WM_REFLECT_BASE + WM_COMMAND, (WORD)(wNotifyCode), 0, 0, nullptr, AFX_THUNK(p->memberFxn(); return TRUE;)      \
    }                                                                                                                  \
    ,
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn)                                                                  \
    {                                                                                                                  \
        WM_REFLECT_BASE + WM_COMMAND, (WORD)(wNotifyCode), 0, 0, nullptr, AFX_THUNK(return p->memberFxn();)            \
    }                                                                                                                  \
    ,

#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_EN_HSCROLL(id, memberFxn) ON_CONTROL(EN_HSCROLL, id, memberFxn)
#define ON_EN_VSCROLL(id, memberFxn) ON_CONTROL(EN_VSCROLL, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(LBN_SELCANCEL, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)
#define ON_STN_ENABLE(id, memberFxn) ON_CONTROL(STN_ENABLE, id, memberFxn)
#define ON_STN_DISABLE(id, memberFxn) ON_CONTROL(STN_DISABLE, id, memberFxn)

// ---- notifications (WM_NOTIFY) ---------------------------------------------------
#define AFX_NOTIFY_ARGS                                                                                                \
    AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(c.pExtra);                                                                \
    if (n == nullptr || n->pNMHDR == nullptr)                                                                          \
        return FALSE;
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                                                          \
    {                                                                                                                  \
        WM_NOTIFY, (WORD)(wNotifyCode), (UINT)(id), (UINT)(id), nullptr,                                               \
            AFX_THUNK(AFX_NOTIFY_ARGS p->memberFxn(n->pNMHDR, n->pResult); return TRUE;)                               \
    }                                                                                                                  \
    ,
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                                                            \
    {                                                                                                                  \
        WM_NOTIFY, (WORD)(wNotifyCode), (UINT)(id), (UINT)(idLast), nullptr,                                           \
            AFX_THUNK(AFX_NOTIFY_ARGS p->memberFxn(c.nID, n->pNMHDR, n->pResult); return TRUE;)                        \
    }                                                                                                                  \
    ,
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                                                                       \
    {                                                                                                                  \
        WM_NOTIFY, (WORD)(wNotifyCode), (UINT)(id), (UINT)(id), nullptr,                                               \
            AFX_THUNK(AFX_NOTIFY_ARGS return p->memberFxn(c.nID, n->pNMHDR, n->pResult);)                              \
    }                                                                                                                  \
    ,
#define ON_NOTIFY_EX_RANGE(wNotifyCode, id, idLast, memberFxn)                                                         \
    {                                                                                                                  \
        WM_NOTIFY, (WORD)(wNotifyCode), (UINT)(id), (UINT)(idLast), nullptr,                                           \
            AFX_THUNK(AFX_NOTIFY_ARGS return p->memberFxn(c.nID, n->pNMHDR, n->pResult);)                              \
    }                                                                                                                  \
    ,
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                                                      \
    {                                                                                                                  \
        WM_REFLECT_BASE + WM_NOTIFY, (WORD)(wNotifyCode), 0, 0, nullptr,                                               \
            AFX_THUNK(AFX_NOTIFY_ARGS p->memberFxn(n->pNMHDR, n->pResult); return TRUE;)                               \
    }                                                                                                                  \
    ,
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                                                                   \
    {                                                                                                                  \
        WM_REFLECT_BASE + WM_NOTIFY, (WORD)(wNotifyCode), 0, 0, nullptr,                                               \
            AFX_THUNK(AFX_NOTIFY_ARGS return p->memberFxn(n->pNMHDR, n->pResult);)                                     \
    }                                                                                                                  \
    ,

// ---- user-defined and registered messages --------------------------------------
#define ON_MESSAGE(message, memberFxn) AFX_WM_ENTRY(message, c.lResult = p->memberFxn(c.wParam, c.lParam); return TRUE;)
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                                             \
    {                                                                                                                  \
        0, 0, 0, 0, &(nMessageVariable), AFX_THUNK(c.lResult = p->memberFxn(c.wParam, c.lParam); return TRUE;)         \
    }                                                                                                                  \
    ,

// ---- window messages -----------------------------------------------------------------
#define ON_WM_CREATE()                                                                                                 \
    AFX_WM_ENTRY(WM_CREATE, c.lResult = (LRESULT)p->OnCreate(reinterpret_cast<LPCREATESTRUCT>(c.lParam)); return TRUE;)
#define ON_WM_DESTROY() AFX_WM_ENTRY(WM_DESTROY, p->OnDestroy(); return TRUE;)
#define ON_WM_NCDESTROY() AFX_WM_ENTRY(WM_NCDESTROY, p->OnNcDestroy(); return TRUE;)
#define ON_WM_CLOSE() AFX_WM_ENTRY(WM_CLOSE, p->OnClose(); return TRUE;)
#define ON_WM_PAINT() AFX_WM_ENTRY(WM_PAINT, p->OnPaint(); return TRUE;)
#define ON_WM_NCPAINT() AFX_WM_ENTRY(WM_NCPAINT, p->OnNcPaint(); return TRUE;)
#define ON_WM_SYSCOLORCHANGE() AFX_WM_ENTRY(WM_SYSCOLORCHANGE, p->OnSysColorChange(); return TRUE;)
#define ON_WM_MOUSELEAVE() AFX_WM_ENTRY(WM_MOUSELEAVE, p->OnMouseLeave(); return TRUE;)
#define ON_WM_CANCELMODE() AFX_WM_ENTRY(WM_CANCELMODE, p->OnCancelMode(); return TRUE;)
#define ON_WM_ENTERSIZEMOVE() AFX_WM_ENTRY(WM_ENTERSIZEMOVE, p->OnEnterSizeMove(); return TRUE;)
#define ON_WM_EXITSIZEMOVE() AFX_WM_ENTRY(WM_EXITSIZEMOVE, p->OnExitSizeMove(); return TRUE;)
#define ON_WM_SIZE()                                                                                                   \
    AFX_WM_ENTRY(WM_SIZE, p->OnSize((UINT)c.wParam, (short)LOWORD(c.lParam), (short)HIWORD(c.lParam)); return TRUE;)
#define ON_WM_MOVE() AFX_WM_ENTRY(WM_MOVE, p->OnMove((short)LOWORD(c.lParam), (short)HIWORD(c.lParam)); return TRUE;)
#define ON_WM_SIZING()                                                                                                 \
    AFX_WM_ENTRY(WM_SIZING, p->OnSizing((UINT)c.wParam, reinterpret_cast<LPRECT>(c.lParam)); c.lResult = TRUE;         \
                 return TRUE;)
#define ON_WM_MOVING()                                                                                                 \
    AFX_WM_ENTRY(WM_MOVING, p->OnMoving((UINT)c.wParam, reinterpret_cast<LPRECT>(c.lParam)); c.lResult = TRUE;         \
                 return TRUE;)
#define ON_WM_ERASEBKGND()                                                                                             \
    AFX_WM_ENTRY(WM_ERASEBKGND, c.lResult = p->OnEraseBkgnd(CDC::FromHandle((HDC)c.wParam)); return TRUE;)
#define ON_WM_TIMER() AFX_WM_ENTRY(WM_TIMER, p->OnTimer((UINT_PTR)c.wParam); return TRUE;)

#define AFX_MOUSE_ENTRY(msg, fn) AFX_WM_ENTRY(msg, p->fn((UINT)c.wParam, AFX_POINT_OF(c.lParam)); return TRUE;)
#define ON_WM_MOUSEMOVE() AFX_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_MOUSE_ENTRY(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_MOUSE_ENTRY(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_MBUTTONDBLCLK, OnMButtonDblClk)
#define ON_WM_MOUSEHOVER() AFX_MOUSE_ENTRY(WM_MOUSEHOVER, OnMouseHover)
#define ON_WM_MOUSEWHEEL()                                                                                             \
    AFX_WM_ENTRY(WM_MOUSEWHEEL, c.lResult = p->OnMouseWheel(GET_KEYSTATE_WPARAM(c.wParam),                             \
                                                            GET_WHEEL_DELTA_WPARAM(c.wParam), AFX_POINT_OF(c.lParam)); \
                 return TRUE;)

#define AFX_KEY_ENTRY(msg, fn)                                                                                         \
    AFX_WM_ENTRY(msg, p->fn((UINT)c.wParam, LOWORD(c.lParam), HIWORD(c.lParam)); return TRUE;)
#define ON_WM_KEYDOWN() AFX_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_KEY_ENTRY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() AFX_KEY_ENTRY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() AFX_KEY_ENTRY(WM_SYSKEYUP, OnSysKeyUp)

#define ON_WM_SETCURSOR()                                                                                              \
    AFX_WM_ENTRY(WM_SETCURSOR,                                                                                         \
                 c.lResult = p->OnSetCursor(CWnd::FromHandle((HWND)c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));     \
                 return TRUE;)
#define AFX_SCROLL_ENTRY(msg, fn)                                                                                      \
    AFX_WM_ENTRY(                                                                                                      \
        msg, p->fn(LOWORD(c.wParam), HIWORD(c.wParam), static_cast<CScrollBar*>(CWnd::FromHandle((HWND)c.lParam)));    \
        return TRUE;)
#define ON_WM_HSCROLL() AFX_SCROLL_ENTRY(WM_HSCROLL, OnHScroll)
#define ON_WM_VSCROLL() AFX_SCROLL_ENTRY(WM_VSCROLL, OnVScroll)
#define ON_WM_CTLCOLOR()                                                                                               \
    AFX_WM_ENTRY(WM_CTLCOLOR,                                                                                          \
                 c.lResult = (LRESULT)p->OnCtlColor(CDC::FromHandle((HDC)c.wParam), CWnd::FromHandle((HWND)c.lParam),  \
                                                    c.message - WM_CTLCOLORMSGBOX);                                    \
                 return TRUE;)
#define ON_WM_DRAWITEM()                                                                                               \
    AFX_WM_ENTRY(WM_DRAWITEM, p->OnDrawItem((int)c.wParam, reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam));              \
                 c.lResult = TRUE; return TRUE;)
#define ON_WM_MEASUREITEM()                                                                                            \
    AFX_WM_ENTRY(WM_MEASUREITEM, p->OnMeasureItem((int)c.wParam, reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam));     \
                 c.lResult = TRUE; return TRUE;)
#define ON_WM_SETFOCUS() AFX_WM_ENTRY(WM_SETFOCUS, p->OnSetFocus(CWnd::FromHandle((HWND)c.wParam)); return TRUE;)
#define ON_WM_KILLFOCUS() AFX_WM_ENTRY(WM_KILLFOCUS, p->OnKillFocus(CWnd::FromHandle((HWND)c.wParam)); return TRUE;)
#define ON_WM_SHOWWINDOW() AFX_WM_ENTRY(WM_SHOWWINDOW, p->OnShowWindow((BOOL)c.wParam, (UINT)c.lParam); return TRUE;)
#define ON_WM_WINDOWPOSCHANGING()                                                                                      \
    AFX_WM_ENTRY(WM_WINDOWPOSCHANGING, p->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(c.lParam)); return TRUE;)
#define ON_WM_WINDOWPOSCHANGED()                                                                                       \
    AFX_WM_ENTRY(WM_WINDOWPOSCHANGED, p->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(c.lParam)); return TRUE;)
#define ON_WM_GETMINMAXINFO()                                                                                          \
    AFX_WM_ENTRY(WM_GETMINMAXINFO, p->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(c.lParam)); return TRUE;)
#define ON_WM_DROPFILES() AFX_WM_ENTRY(WM_DROPFILES, p->OnDropFiles((HDROP)c.wParam); return TRUE;)
#define ON_WM_CONTEXTMENU()                                                                                            \
    AFX_WM_ENTRY(WM_CONTEXTMENU, p->OnContextMenu(CWnd::FromHandle((HWND)c.wParam), AFX_POINT_OF(c.lParam));           \
                 return TRUE;)
#define ON_WM_INITMENUPOPUP()                                                                                          \
    AFX_WM_ENTRY(WM_INITMENUPOPUP,                                                                                     \
                 p->OnInitMenuPopup(CMenu::FromHandle((HMENU)c.wParam), LOWORD(c.lParam), (BOOL)HIWORD(c.lParam));     \
                 return TRUE;)
#define ON_WM_NCHITTEST() AFX_WM_ENTRY(WM_NCHITTEST, c.lResult = p->OnNcHitTest(AFX_POINT_OF(c.lParam)); return TRUE;)
#define AFX_NCMOUSE_ENTRY(msg, fn) AFX_WM_ENTRY(msg, p->fn((UINT)c.wParam, AFX_POINT_OF(c.lParam)); return TRUE;)
#define ON_WM_NCLBUTTONDOWN() AFX_NCMOUSE_ENTRY(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() AFX_NCMOUSE_ENTRY(WM_NCLBUTTONUP, OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() AFX_NCMOUSE_ENTRY(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
#define ON_WM_NCMOUSEMOVE() AFX_NCMOUSE_ENTRY(WM_NCMOUSEMOVE, OnNcMouseMove)
#define ON_WM_NCCALCSIZE()                                                                                             \
    AFX_WM_ENTRY(WM_NCCALCSIZE, p->OnNcCalcSize((BOOL)c.wParam, reinterpret_cast<NCCALCSIZE_PARAMS*>(c.lParam));       \
                 return TRUE;)
#define ON_WM_CAPTURECHANGED()                                                                                         \
    AFX_WM_ENTRY(WM_CAPTURECHANGED, p->OnCaptureChanged(CWnd::FromHandle((HWND)c.lParam)); return TRUE;)
#define ON_WM_ACTIVATE()                                                                                               \
    AFX_WM_ENTRY(WM_ACTIVATE,                                                                                          \
                 p->OnActivate(LOWORD(c.wParam), CWnd::FromHandle((HWND)c.lParam), (BOOL)HIWORD(c.wParam));            \
                 return TRUE;)
#define ON_WM_ACTIVATEAPP()                                                                                            \
    AFX_WM_ENTRY(WM_ACTIVATEAPP, p->OnActivateApp((BOOL)c.wParam, (DWORD)c.lParam); return TRUE;)
#define ON_WM_MOUSEACTIVATE()                                                                                          \
    AFX_WM_ENTRY(WM_MOUSEACTIVATE,                                                                                     \
                 c.lResult = p->OnMouseActivate(CWnd::FromHandle((HWND)c.wParam), LOWORD(c.lParam), HIWORD(c.lParam)); \
                 return TRUE;)
#define ON_WM_ENABLE() AFX_WM_ENTRY(WM_ENABLE, p->OnEnable((BOOL)c.wParam); return TRUE;)
#define ON_WM_SYSCOMMAND() AFX_WM_ENTRY(WM_SYSCOMMAND, p->OnSysCommand((UINT)c.wParam, c.lParam); return TRUE;)
#define ON_WM_QUERYDRAGICON() AFX_WM_ENTRY(WM_QUERYDRAGICON, c.lResult = (LRESULT)p->OnQueryDragIcon(); return TRUE;)
#define ON_WM_GETDLGCODE() AFX_WM_ENTRY(WM_GETDLGCODE, c.lResult = (LRESULT)p->OnGetDlgCode(); return TRUE;)
#define ON_WM_HELPINFO()                                                                                               \
    AFX_WM_ENTRY(WM_HELP, c.lResult = p->OnHelpInfo(reinterpret_cast<HELPINFO*>(c.lParam)); return TRUE;)
#define ON_WM_COPYDATA()                                                                                               \
    AFX_WM_ENTRY(WM_COPYDATA, c.lResult = p->OnCopyData(CWnd::FromHandle((HWND)c.wParam),                              \
                                                        reinterpret_cast<COPYDATASTRUCT*>(c.lParam));                  \
                 return TRUE;)
#define ON_WM_PARENTNOTIFY() AFX_WM_ENTRY(WM_PARENTNOTIFY, p->OnParentNotify(LOWORD(c.wParam), c.lParam); return TRUE;)

// ---- reflected window messages ---------------------------------------------------------
#define ON_WM_CTLCOLOR_REFLECT()                                                                                       \
    AFX_WM_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR,                                                                        \
                 HBRUSH b = p->CtlColor(CDC::FromHandle((HDC)c.wParam), c.message - WM_CTLCOLORMSGBOX);                \
                 c.lResult = (LRESULT)b; return b != NULL;)
#define ON_WM_DRAWITEM_REFLECT()                                                                                       \
    AFX_WM_ENTRY(WM_REFLECT_BASE + WM_DRAWITEM, p->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam));             \
                 c.lResult = TRUE; return TRUE;)
#define ON_WM_MEASUREITEM_REFLECT()                                                                                    \
    AFX_WM_ENTRY(WM_REFLECT_BASE + WM_MEASUREITEM, p->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam));    \
                 c.lResult = TRUE; return TRUE;)
#define ON_WM_HSCROLL_REFLECT()                                                                                        \
    AFX_WM_ENTRY(WM_REFLECT_BASE + WM_HSCROLL, p->HScroll(LOWORD(c.wParam), HIWORD(c.wParam)); return TRUE;)
#define ON_WM_VSCROLL_REFLECT()                                                                                        \
    AFX_WM_ENTRY(WM_REFLECT_BASE + WM_VSCROLL, p->VScroll(LOWORD(c.wParam), HIWORD(c.wParam)); return TRUE;)
#define ON_WM_PARENTNOTIFY_REFLECT()                                                                                   \
    AFX_WM_ENTRY(WM_REFLECT_BASE + WM_PARENTNOTIFY, p->ParentNotify(LOWORD(c.wParam), c.lParam); return TRUE;)
