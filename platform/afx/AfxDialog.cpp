/*
 * Runs dialog boxes built from templates, modeless through Create and modal through DoModal, and
 * moves data between their controls and C++ variables. DoModal creates its window with the same
 * modeless call as Create, disables the owner and pumps messages itself until EndDialog clears
 * m_bContinueModal. AfxDlgProc turns WM_INITDIALOG into OnInitDialog, which loads the controls
 * with UpdateData(FALSE); OnOK reads them back with UpdateData(TRUE). The DDX_ functions copy one
 * control in the direction given by m_bSaveAndValidate, and the DDV_ functions check a value when
 * saving. A CDataExchange remembers the control last prepared, so a check belongs directly after
 * the transfer it guards.
 */
#include "AfxDialog.h"

#include <errno.h>
#include <float.h>
#include <stdlib.h>

#include <commctrl.h>

#include "AfxException.h"
#include "AfxWinApp.h"
#include "AfxWinState.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog()
    : m_lpszTemplateName(NULL), m_lpDialogTemplate(NULL), m_pParentWnd(NULL), m_nModalResult(-1), m_bInModalLoop(FALSE),
      m_bContinueModal(FALSE)
{}

// MAKEINTRESOURCE stores the number in the pointer itself, so m_lpszTemplateName may hold an id
// and not an address. Test it with IS_INTRESOURCE before reading it as text.
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog()
{
    m_lpszTemplateName = MAKEINTRESOURCEA(nIDTemplate);
    m_nIDHelp = nIDTemplate;
    m_pParentWnd = pParentWnd;
}

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd) : CDialog()
{
    m_lpszTemplateName = lpszTemplateName;
    // A template given as MAKEINTRESOURCEA(102) yields help id 102. One given by a real string
    // leaves m_nIDHelp as it was.
    if (IS_INTRESOURCE(lpszTemplateName))
        m_nIDHelp = LOWORD((UINT_PTR)lpszTemplateName);
    m_pParentWnd = pParentWnd;
}

CDialog::~CDialog() = default;

// A template in memory takes precedence over the resource name. NULL means that neither source
// gave one, and the callers report it. The pointer from LockResource refers to the loaded module's
// resource data, so nobody has to free it.
LPCDLGTEMPLATEA CDialog::LoadTemplate() const
{
    if (m_lpDialogTemplate != NULL)
        return m_lpDialogTemplate;
    if (m_lpszTemplateName == NULL)
        return NULL;
    HINSTANCE hInst = AfxGetResourceHandle();
    HRSRC hResource = ::FindResourceA(hInst, m_lpszTemplateName, (LPCSTR)RT_DIALOG);
    if (hResource == NULL)
        return NULL;
    HGLOBAL hTemplate = ::LoadResource(hInst, hResource);
    return hTemplate != NULL ? static_cast<LPCDLGTEMPLATEA>(::LockResource(hTemplate)) : NULL;
}

// Shared by the modal and modeless paths. AfxHookWindowCreate and AfxUnhookWindowCreate must
// bracket the creation call on success and failure alike, which is why the result is tested only
// after the unhooking.
HWND CDialog::CreateFromTemplate(LPCDLGTEMPLATEA lpTemplate, HWND hWndParent)
{
    if (m_hWnd != NULL) {
        DbgLog((LOG_ERROR, 1, "CDialog: object already holds window %p", (void*)m_hWnd));
        return NULL;
    }
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParamA(AfxGetResourceHandle(), lpTemplate, hWndParent, AfxDlgProc, 0);
    // Read at once, since the unhooking below may make system calls that replace the last error.
    DWORD dwError = ::GetLastError();
    AfxUnhookWindowCreate();
    if (hWnd == NULL) {
        DbgLog((LOG_ERROR, 1, "CDialog: dialog %u could not be created, error %lu", m_nIDHelp, dwError));
        return NULL;
    }
    // Attaches the window here if nothing did so during creation. When m_hWnd already holds the
    // new handle, it is not attached a second time.
    if (m_hWnd != hWnd && m_hWnd == NULL)
        AttachCreated(hWnd);
    return hWnd;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_lpszTemplateName = MAKEINTRESOURCEA(nIDTemplate);
    m_nIDHelp = nIDTemplate;
    return Create(m_lpszTemplateName, pParentWnd);
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd)
{
    m_lpszTemplateName = lpszTemplateName;
    if (IS_INTRESOURCE(lpszTemplateName))
        m_nIDHelp = LOWORD((UINT_PTR)lpszTemplateName);
    m_pParentWnd = pParentWnd;
    LPCDLGTEMPLATEA lpTemplate = LoadTemplate();
    if (lpTemplate == NULL) {
        DbgLog((LOG_ERROR, 1, "CDialog::Create: dialog template %u not found", m_nIDHelp));
        return FALSE;
    }
    return CreateFromTemplate(lpTemplate, pParentWnd->GetSafeHwnd()) != NULL;
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd)
{
    m_pParentWnd = pParentWnd;
    return CreateFromTemplate(lpDialogTemplate, pParentWnd->GetSafeHwnd()) != NULL;
}

// Only stores the template for a later DoModal, where LoadTemplate picks it up. The memory must
// therefore stay valid until that call has created the window.
BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd)
{
    m_lpDialogTemplate = lpDialogTemplate;
    m_pParentWnd = pParentWnd;
    return lpDialogTemplate != NULL;
}

namespace {
// The window a modal dialog is modal to.
HWND ModalOwner(CWnd* pParentWnd, HWND hWndSelf)
{
    HWND hWnd = pParentWnd->GetSafeHwnd();
    // A modal dialog has to disable a whole top-level window, so a parent that is itself a child
    // control is replaced by its root. Without a parent the active window is taken, then the
    // application's main window.
    if (hWnd != NULL)
        return ::GetAncestor(hWnd, GA_ROOT);
    hWnd = ::GetActiveWindow();
    if (hWnd != NULL && hWnd != hWndSelf)
        return hWnd;
    CWnd* pMainWnd = AfxGetMainWnd();
    if (pMainWnd != nullptr && pMainWnd->m_hWnd != NULL && pMainWnd->m_hWnd != hWndSelf && ::IsWindow(pMainWnd->m_hWnd))
        return pMainWnd->m_hWnd;
    return NULL;
}
}  // namespace

// Returns the value given to EndDialog, or -1 if the dialog could not be created or the loop ended
// without one. The order of the steps matters: disable the owner, create, loop, hide, enable the
// owner, activate it, and destroy last.
INT_PTR CDialog::DoModal()
{
    // An object whose dialog is open already (modeless, or modal further up the
    // stack) keeps it: the clean-up below would otherwise destroy that window.
    if (m_hWnd != NULL) {
        DbgLog((LOG_ERROR, 1, "CDialog::DoModal: dialog %u is open already", m_nIDHelp));
        return -1;
    }
    // A template id set after construction is the help id too, as from the
    // constructor: the dialog hook takes the caption's string id from it.
    if (m_nIDHelp == 0 && m_lpDialogTemplate == NULL && m_lpszTemplateName != NULL &&
        IS_INTRESOURCE(m_lpszTemplateName))
        m_nIDHelp = LOWORD((UINT_PTR)m_lpszTemplateName);
    LPCDLGTEMPLATEA lpTemplate = LoadTemplate();
    if (lpTemplate == NULL) {
        DbgLog((LOG_ERROR, 1, "CDialog::DoModal: dialog template %u not found", m_nIDHelp));
        return -1;
    }
    HWND hWndOwner = ModalOwner(m_pParentWnd, m_hWnd);
    BOOL bEnableOwner = FALSE;
    // An owner that is already disabled is left alone and bEnableOwner stays FALSE. With nested
    // modal dialogs the inner one thus never enables a window that the outer one has disabled.
    if (hWndOwner != NULL && hWndOwner != ::GetDesktopWindow() && ::IsWindowEnabled(hWndOwner)) {
        ::EnableWindow(hWndOwner, FALSE);
        bEnableOwner = TRUE;
    }
    // Both fields are set before creation because OnInitDialog runs inside it and may call
    // EndDialog. In that case m_bContinueModal is FALSE again when CreateFromTemplate returns, and
    // the loop is skipped.
    m_nModalResult = -1;
    m_bContinueModal = TRUE;
    if (CreateFromTemplate(lpTemplate, hWndOwner) != NULL && m_bContinueModal)
        RunModalLoop();
    m_bContinueModal = FALSE;
    // Hidden before the owner is enabled again, so that the owner, not some
    // other window, becomes active.
    if (m_hWnd != NULL)
        ::SetWindowPos(m_hWnd, NULL, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    if (bEnableOwner)
        ::EnableWindow(hWndOwner, TRUE);
    if (hWndOwner != NULL && m_hWnd != NULL && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(hWndOwner);
    // Copied to a local because the object may be gone after DestroyWindow.
    INT_PTR nResult = m_nModalResult;
    // PostNcDestroy may delete the object: nothing of it is used afterwards.
    if (m_hWnd != NULL)
        DestroyWindow();
    return nResult;
}

// Pumps the messages of the whole thread, not just those of the dialog, so other windows keep
// painting and working. It ends when m_bContinueModal is cleared, the window is gone, WM_QUIT
// arrives or GetMessage fails.
void CDialog::RunModalLoop()
{
    // A template without WS_VISIBLE is shown the first time the queue runs empty, when the
    // messages left from its creation have been handled.
    BOOL bShowIdle = (GetStyle() & WS_VISIBLE) == 0;
    m_bInModalLoop = TRUE;
    MSG msg;
    while (m_bContinueModal) {
        if (m_hWnd == NULL || !::IsWindow(m_hWnd))
            break;  // destroyed under the loop
        // Peeking without removal only detects idleness; GetMessage below then takes the message
        // or waits for one.
        if (!::PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE)) {
            if (bShowIdle) {
                bShowIdle = FALSE;
                ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
                ::UpdateWindow(m_hWnd);
                continue;
            }
            AfxTrimTempMaps();
            // PeekMessage also delivers messages sent from other threads, and a handler may have
            // called EndDialog there. Without this second test GetMessage could wait although the
            // dialog is finished.
            if (!m_bContinueModal)
                break;
        }
        BOOL bGot = ::GetMessageA(&msg, NULL, 0, 0);
        if (bGot == 0) {
            // WM_QUIT ends this loop; the outer loops must see it too.
            ::PostQuitMessage((int)msg.wParam);
            m_nModalResult = -1;
            break;
        }
        if (bGot == -1) {
            DbgLog((LOG_ERROR, 0, "CDialog: GetMessage failed, error %lu", ::GetLastError()));
            m_nModalResult = -1;
            break;
        }
        if (AfxPreTranslateMessage(&msg))
            continue;
        // m_hWnd is tested again because the pre-translation above can run handlers that destroy
        // the window.
        if (m_hWnd != NULL && ::IsDialogMessageA(m_hWnd, &msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    m_bInModalLoop = FALSE;
}

// Does not destroy the window. For a modal dialog it records the result and stops the loop, and
// DoModal does the rest. For a modeless one m_bContinueModal is FALSE, so the stored result is
// left untouched.
void CDialog::EndDialog(int nResult)
{
    if (m_bContinueModal) {
        m_nModalResult = nResult;
        m_bContinueModal = FALSE;
        // The loop may be waiting inside GetMessage, which does not return for a sent message. A
        // posted one makes it return, so the loop condition is tested again.
        if (m_hWnd != NULL)
            ::PostMessageA(m_hWnd, WM_NULL, 0, 0);  // wakes the loop
    }
    if (m_hWnd != NULL)
        ::EndDialog(m_hWnd, nResult);
}

// A failed load closes the dialog with -1. As this runs during creation, DoModal then returns -1
// without entering its loop. The return value goes back to the system through AfxDlgProc: TRUE
// lets it set the default focus, FALSE does not.
BOOL CDialog::OnInitDialog()
{
    if (!UpdateData(FALSE)) {
        DbgLog((LOG_ERROR, 1, "CDialog %u: data exchange failed while opening", m_nIDHelp));
        EndDialog(-1);
        return FALSE;
    }
    return TRUE;
}

void CDialog::OnOK()
{
    // If the data is refused the dialog stays open, so the user can correct the entry.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

// Offers a command to the dialog's own message maps, then to its parent or owner, and finally to
// the thread object. The first one to handle it ends the search.
BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Control notifications and system commands stop here.
    if ((nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI) || nID == 0 || nID >= 0xF000)
        return FALSE;

    AfxWinState& state = AfxGetWinState();
    // True when another dialog is just now passing this same command up. Say dialog B is owned by
    // dialog A and neither handles command 500: B marks the routing and asks A, A sees the mark
    // and returns FALSE without asking the thread, and B then asks it. The application is so asked
    // once, not twice.
    bool bAskedByDialog = state.routing.bToOwner && state.routing.nID == nID && state.routing.nCode == nCode;
    HWND hWndOwner = (GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    CWnd* pOwner = FromHandlePermanent(hWndOwner);
    if (pOwner != nullptr && pOwner != this) {
        // The previous routing is kept and put back, because the owner may overwrite it while
        // passing the command further up.
        AfxRoutingGuard saved = state.routing;
        state.routing.bToOwner = TRUE;
        state.routing.nID = nID;
        state.routing.nCode = nCode;
        BOOL bHandled = pOwner->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        state.routing = saved;
        if (bHandled)
            return TRUE;
    }
    // The dialog that handed the command to this one asks the application.
    if (bAskedByDialog)
        return FALSE;
    CWinThread* pThread = AfxGetThread();
    // Both pointers are brought to their common base for the comparison, so that an object already
    // asked as owner is not asked again as thread.
    if (pThread != nullptr && static_cast<CCmdTarget*>(pThread) != static_cast<CCmdTarget*>(pOwner))
        return pThread->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    return FALSE;
}

// Gives keyboard and mouse messages for the dialog or its children to IsDialogMessage, which
// handles Tab, the arrow keys, Enter and Esc. A child dialog declines, leaving this to the
// top-level window around it.
BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (m_hWnd == NULL || (GetStyle() & WS_CHILD))
        return FALSE;
    bool bInput = (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) ||
                  (pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST);
    if (!bInput)
        return FALSE;
    if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd))
        return FALSE;
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

// Returns FALSE for all other messages, so that the system's default dialog handling continues. If
// OnInitDialog throws, the exception is logged and dropped, and the dialog stays open.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    // Looks the object up by its handle, so the window must be attached before WM_INITDIALOG
    // arrives. If it is not, OnInitDialog is not called.
    CDialog* pDlg = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
    if (pDlg == nullptr)
        return TRUE;
    // Called from the system's dialog procedure: nothing may unwind through it.
    try {
        return pDlg->OnInitDialog();
    } catch (CException* e) {
        CString text = e->GetErrorMessage();
        DbgLog((LOG_ERROR, 0, "OnInitDialog: exception \"%s\" dropped", (LPCSTR)text));
        e->Delete();
    } catch (...) {
        DbgLog((LOG_ERROR, 0, "OnInitDialog: exception dropped"));
    }
    return TRUE;
}

// ---- data exchange ------------------------------------------------------------------------------

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_idLastControl(0), m_bEditLastControl(FALSE)
{}

// Every transfer begins here or in PrepareEditCtrl, which records the control that Fail will
// return to. The result is never NULL, since Fail throws.
HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND hWndCtrl = ::GetDlgItem(m_pDlgWnd->GetSafeHwnd(), nIDC);
    if (hWndCtrl == NULL) {
        DbgLog((LOG_ERROR, 1, "Data exchange: the dialog has no control %d", nIDC));
        // Cleared so that Fail does not move the focus to the control of an earlier transfer.
        m_idLastControl = 0;
        Fail();
    }
    m_idLastControl = (UINT)nIDC;
    m_bEditLastControl = FALSE;
    return hWndCtrl;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND hWndCtrl = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return hWndCtrl;
}

// Ends the exchange by throwing, so no statement after a call to it runs. When saving, it first
// puts the focus on the offending control and, for an edit field, selects its text so that typing
// replaces it.
void CDataExchange::Fail()
{
    if (m_bSaveAndValidate && m_idLastControl != 0) {
        HWND hWndDlg = m_pDlgWnd->GetSafeHwnd();
        HWND hWndCtrl = ::GetDlgItem(hWndDlg, (int)m_idLastControl);
        if (hWndCtrl != NULL) {
            ::SendMessageA(hWndDlg, WM_NEXTDLGCTL, (WPARAM)hWndCtrl, TRUE);
            if (m_bEditLastControl)
                ::SendMessageA(hWndCtrl, EM_SETSEL, 0, -1);
        }
    }
    AfxThrowUserException();
}

namespace {
// The reported length may exceed the text really copied; ReleaseBuffer cuts the string at its
// terminator.
CString WindowText(HWND hWnd)
{
    CString text;
    int nLen = ::GetWindowTextLengthA(hWnd);
    ::GetWindowTextA(hWnd, text.GetBufferSetLength(nLen), nLen + 1);
    text.ReleaseBuffer();
    return text;
}

// The message box comes first, so that Fail sets the focus after the box has closed.
[[noreturn]] void FailWithMessage(CDataExchange* pDX, LPCSTR lpszText)
{
    AfxMessageBox(lpszText, MB_ICONEXCLAMATION);
    pDX->Fail();
}

// The control's text as a number of type T, through strtoX; the whole text
// (blanks around it aside) must be the number.
template <class T>
bool ParseNumber(const CString& text, T& value, T (*parse)(const char*, char**, int), bool bAllowMinus)
{
    // " 42 " gives 42, while "12x" fails because parsing stops at the x. A minus sign is refused
    // explicitly for unsigned numbers, since strtoul would accept "-1" and wrap it to 4294967295.
    // On failure value is unchanged.
    CString trimmed = text;
    trimmed.Trim();
    if (trimmed.IsEmpty() || (!bAllowMinus && trimmed[0] == '-'))
        return false;
    char* end = nullptr;
    // The parse functions set errno on overflow but do not clear it on success, so an old ERANGE
    // would reject a good number.
    errno = 0;
    T parsed = parse(trimmed, &end, 10);
    if (errno == ERANGE || end == nullptr || *end != '\0')
        return false;
    value = parsed;
    return true;
}

// One long carries signed and unsigned values alike, as both have 32 bits on Windows. 4294967295
// travels as -1 and is turned back by the cast to unsigned long, so "%lu" prints it correctly.
void TextNumber(CDataExchange* pDX, int nIDC, long& value, bool bSigned, LPCSTR lpszPrompt)
{
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    CString text;
    if (pDX->m_bSaveAndValidate) {
        if (bSigned) {
            if (!ParseNumber<long>(WindowText(hWndCtrl), value, strtol, true))
                FailWithMessage(pDX, lpszPrompt);
        } else {
            unsigned long u = 0;
            if (!ParseNumber<unsigned long>(WindowText(hWndCtrl), u, strtoul, false))
                FailWithMessage(pDX, lpszPrompt);
            value = (long)u;
        }
    } else {
        if (bSigned)
            text.Format("%ld", value);
        else
            text.Format("%lu", (unsigned long)value);
        AfxSetWindowText(hWndCtrl, text);
    }
}

void TextDouble(CDataExchange* pDX, int nIDC, double& value, int nDigits)
{
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        CString text = WindowText(hWndCtrl);
        text.Trim();
        char* end = nullptr;
        errno = 0;
        double parsed = text.IsEmpty() ? 0.0 : strtod(text, &end);
        // An empty field is an error and not zero. The 0.0 above merely avoids parsing empty text.
        if (text.IsEmpty() || errno == ERANGE || end == nullptr || *end != '\0')
            FailWithMessage(pDX, "Please enter a number.");
        value = parsed;
    } else {
        CString text;
        // nDigits is the precision that the caller's type can hold. A float 0.1 widened to double
        // is about 0.100000001490116, but with FLT_DIG, which is 6, it is shown as "0.1".
        text.Format("%.*g", nDigits, value);
        AfxSetWindowText(hWndCtrl, text);
    }
}
}  // namespace

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // The exchange runs on every UpdateData, but a control may be subclassed only once; later
    // passes stop here.
    if (rControl.m_hWnd != NULL)
        return;
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(hWndCtrl)) {
        DbgLog((LOG_ERROR, 1, "DDX_Control: control %d could not be subclassed", nIDC));
        pDX->Fail();
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = WindowText(hWndCtrl);
    else
        AfxSetWindowText(hWndCtrl, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    long v = value;
    TextNumber(pDX, nIDC, v, true, "Please enter an integer.");
    value = (int)v;
}

void DDX_Text(CDataExchange* pDX, int nIDC, long& value)
{
    TextNumber(pDX, nIDC, value, true, "Please enter an integer.");
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    long v = (long)value;
    TextNumber(pDX, nIDC, v, false, "Please enter a positive integer.");
    value = (UINT)v;
}

void DDX_Text(CDataExchange* pDX, int nIDC, DWORD& value)
{
    long v = (long)value;
    TextNumber(pDX, nIDC, v, false, "Please enter a positive integer.");
    value = (DWORD)v;
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    TextDouble(pDX, nIDC, value, DBL_DIG);
}

void DDX_Text(CDataExchange* pDX, int nIDC, float& value)
{
    double v = value;
    TextDouble(pDX, nIDC, v, FLT_DIG);
    value = (float)v;
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = (int)::SendMessageA(hWndCtrl, BM_GETCHECK, 0, 0);
    } else {
        // A value outside the three button states is set to 0 in the caller's variable too, not
        // just on the screen.
        if (value < 0 || value > 2) {
            DbgLog((LOG_ERROR, 1, "DDX_Check: value %d of control %d is not 0, 1 or 2", value, nIDC));
            value = 0;
        }
        ::SendMessageA(hWndCtrl, BM_SETCHECK, (WPARAM)value, 0);
    }
}

// nIDC names the first button of a group, and value is the zero-based index of the checked one, or
// -1 for none. Controls that are not radio buttons are skipped without being counted: with radio,
// label, radio and the last one checked, value becomes 1.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWndFirst = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int nIndex = 0;
    for (HWND hWndCtrl = hWndFirst; hWndCtrl != NULL; hWndCtrl = ::GetWindow(hWndCtrl, GW_HWNDNEXT)) {
        // The first button normally carries WS_GROUP itself, so the style ends the walk only on a
        // later control.
        if (hWndCtrl != hWndFirst && (::GetWindowLongA(hWndCtrl, GWL_STYLE) & WS_GROUP))
            break;  // next group
        if ((::SendMessageA(hWndCtrl, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) == 0)
            continue;
        if (pDX->m_bSaveAndValidate) {
            if (::SendMessageA(hWndCtrl, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = nIndex;
        } else {
            ::SendMessageA(hWndCtrl, BM_SETCHECK, nIndex == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        nIndex++;
    }
}

// An index of -1 means no selection in both directions: CB_GETCURSEL returns it as CB_ERR, and
// CB_SETCURSEL clears the selection for it.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = (int)::SendMessageA(hWndCtrl, CB_GETCURSEL, 0, 0);
    else
        ::SendMessageA(hWndCtrl, CB_SETCURSEL, (WPARAM)index, 0);
}

namespace {
CString ComboSelectionText(HWND hWndCtrl)
{
    // The two low style bits hold the combo box kind. In an editable one the typed text can differ
    // from the selected item, so the window text is used; a drop-down list is read from its
    // selected item.
    bool bDropList = (::GetWindowLongA(hWndCtrl, GWL_STYLE) & 0x3) == CBS_DROPDOWNLIST;
    int nSel = (int)::SendMessageA(hWndCtrl, CB_GETCURSEL, 0, 0);
    if (!bDropList || nSel == CB_ERR)
        return WindowText(hWndCtrl);
    CString text;
    int nLen = (int)::SendMessageA(hWndCtrl, CB_GETLBTEXTLEN, (WPARAM)nSel, 0);
    if (nLen == CB_ERR)
        return text;
    ::SendMessageA(hWndCtrl, CB_GETLBTEXT, (WPARAM)nSel, (LPARAM)text.GetBufferSetLength(nLen));
    text.ReleaseBuffer();
    return text;
}
}  // namespace

// CB_SELECTSTRING matches the beginning of an item, ignoring case, so "Ten" may select "Tennis".
// Use DDX_CBStringExact where the whole item must match. The -1 starts the search at the top of
// the list.
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = ComboSelectionText(hWndCtrl);
    } else if (::SendMessageA(hWndCtrl, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)(LPCSTR)value) == CB_ERR) {
        // Not in the list: an editable combo box shows it as typed text.
        AfxSetWindowText(hWndCtrl, value);
    }
}

void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = ComboSelectionText(hWndCtrl);
        return;
    }
    int nIndex = (int)::SendMessageA(hWndCtrl, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)(LPCSTR)value);
    if (nIndex != CB_ERR)
        ::SendMessageA(hWndCtrl, CB_SETCURSEL, (WPARAM)nIndex, 0);
    else
        AfxSetWindowText(hWndCtrl, value);
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = (int)::SendMessageA(hWndCtrl, LB_GETCURSEL, 0, 0);
    else
        ::SendMessageA(hWndCtrl, LB_SETCURSEL, (WPARAM)index, 0);
}

// With no selection the saved value is empty. On loading, the first item that begins with value is
// selected, and if there is none the selection is cleared.
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value.Empty();
        int nSel = (int)::SendMessageA(hWndCtrl, LB_GETCURSEL, 0, 0);
        if (nSel == LB_ERR)
            return;
        int nLen = (int)::SendMessageA(hWndCtrl, LB_GETTEXTLEN, (WPARAM)nSel, 0);
        if (nLen == LB_ERR)
            return;
        ::SendMessageA(hWndCtrl, LB_GETTEXT, (WPARAM)nSel, (LPARAM)value.GetBufferSetLength(nLen));
        value.ReleaseBuffer();
    } else if (::SendMessageA(hWndCtrl, LB_SELECTSTRING, (WPARAM)-1, (LPARAM)(LPCSTR)value) == LB_ERR) {
        ::SendMessageA(hWndCtrl, LB_SETCURSEL, (WPARAM)-1, 0);
    }
}

void DDX_Slider(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = (int)::SendMessageA(hWndCtrl, TBM_GETPOS, 0, 0);
    else
        ::SendMessageA(hWndCtrl, TBM_SETPOS, TRUE, value);
}

// Must directly follow the DDX_Text of the same control, because the limit goes to the control
// last prepared. Combo transfers leave m_bEditLastControl FALSE and so set no limit.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    if (!pDX->m_bSaveAndValidate) {
        // Opening: the edit field itself refuses longer input.
        if (pDX->m_bEditLastControl && pDX->m_idLastControl != 0)
            ::SendDlgItemMessageA(pDX->m_pDlgWnd->GetSafeHwnd(), (int)pDX->m_idLastControl, EM_LIMITTEXT,
                                  (WPARAM)nChars, 0);
        return;
    }
    // Still needed in spite of the limit, which restricts typing but does not shorten text set by
    // the program.
    if (value.GetLength() > nChars) {
        CString text;
        text.Format("Please enter no more than %d characters.", nChars);
        FailWithMessage(pDX, text);
    }
}

// Both bounds are allowed values: with 1 and 10, 10 passes and 11 is refused. When loading nothing
// is checked, so an out-of-range variable is shown as it is.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString text;
    text.Format("Please enter an integer between %d and %d.", minVal, maxVal);
    FailWithMessage(pDX, text);
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString text;
    text.Format("Please enter an integer between %u and %u.", minVal, maxVal);
    FailWithMessage(pDX, text);
}

void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minVal, double maxVal)
{
    // A NaN compares false with both bounds and is therefore refused when saving.
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString text;
    text.Format("Please enter a number between %g and %g.", minVal, maxVal);
    FailWithMessage(pDX, text);
}
