// Dialogs and dialog data exchange.
//
// CDialog(nIDTemplate, pParent) keeps the template id (also m_nIDHelp; a
// template id set later becomes m_nIDHelp at DoModal when none is set);
// templates come from the resource module (AfxGetResourceHandle).
//   DoModal()          creates the dialog (owner: pParent's top-level window,
//                      else the thread's active window, else the application's
//                      main window; the owner is disabled while it runs) and
//                      runs its own message loop: each message goes to the
//                      application's PreTranslateMessage (AfxPreTranslateMessage),
//                      then to the dialog's keyboard navigation, then to its
//                      window.  It ends on EndDialog (returning its code) or on
//                      WM_QUIT, which it posts again for the outer loop and
//                      answers -1.  -1 as well when the template is missing
//                      or the object's dialog is open already (it stays).
//                      The dialog is shown when the loop first runs idle
//                      (unless the template made it visible already).
//   Create(nIDTemplate, pParent)  modeless; the parent is exactly pParent
//                      (none: a top-level window of its own).
//   EndDialog(nResult) ends the modal loop, or hides a modeless dialog.
//   OnInitDialog()     UpdateData(FALSE); a failure ends the dialog with -1.
//   OnOK()             UpdateData(TRUE) then EndDialog(IDOK); OnCancel():
//                      EndDialog(IDCANCEL).  Both are the handlers of IDOK and
//                      IDCANCEL in CDialog's message map.
//   The C++ object is attached to the window before its first message, so a
//   WH_CALLWNDPROC hook that sees WM_INITDIALOG finds it with
//   CWnd::FromHandlePermanent.
// Command routing (OnCmdMsg): the dialog's own map; then commands and update
// requests (codes CN_COMMAND and CN_UPDATE_COMMAND_UI, ids below 0xF000) go
// to the owner's (or parent's) object and then to the application
// (AfxGetApp()).  When the owner is a dialog that routes on itself, the
// application is still asked once, after the owner.
// PreTranslateMessage: keyboard and mouse messages for the dialog or its
// controls go through IsDialogMessage; a child dialog (WS_CHILD page) leaves
// that to its top-level dialog.
//
// CDataExchange(pDlgWnd, bSaveAndValidate): m_bSaveAndValidate, m_pDlgWnd,
// PrepareCtrl(nIDC), PrepareEditCtrl(nIDC), Fail() (focuses the last control
// and throws CUserException, which UpdateData catches: it returns FALSE).
// DDX_Control (subclasses the control once), DDX_Text (CString, int, UINT,
// long, DWORD, double, float: text that is not a number shows a message box
// and fails), DDX_Check, DDX_Radio (index in the group that starts at nIDC,
// -1 for none), DDX_CBIndex, DDX_CBString, DDX_CBStringExact, DDX_LBIndex,
// DDX_LBString, DDX_Slider; DDV_MaxChars, DDV_MinMaxInt, DDV_MinMaxUInt,
// DDV_MinMaxDouble.  A control id missing from the dialog is traced and fails
// the exchange.
#pragma once

#include "AfxWnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    UINT m_idLastControl;
    BOOL m_bEditLastControl;

    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    [[noreturn]] void Fail();
};

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)

public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);
    explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = NULL);
    ~CDialog() override;

    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = NULL);
    virtual BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = NULL);
    virtual BOOL CreateIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd = NULL);
    BOOL InitModalIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd = NULL);

    virtual INT_PTR DoModal();
    void EndDialog(int nResult);
    // TRUE while DoModal runs this dialog's loop.
    BOOL IsModalRunning() const { return m_bInModalLoop; }

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
    void PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
    void GotoDlgCtrl(CWnd* pWndCtrl) { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, (WPARAM)pWndCtrl->GetSafeHwnd(), 1); }
    void SetDefID(UINT nID) { ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0); }
    DWORD GetDefID() const { return (DWORD)::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0); }
    void MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }

protected:
    LPCSTR m_lpszTemplateName;           // resource name or MAKEINTRESOURCE id
    LPCDLGTEMPLATEA m_lpDialogTemplate;  // an in-memory template (InitModalIndirect)
    CWnd* m_pParentWnd;
    INT_PTR m_nModalResult;

    // The template to create: the in-memory one, else the resource.
    LPCDLGTEMPLATEA LoadTemplate() const;
    HWND CreateFromTemplate(LPCDLGTEMPLATEA lpTemplate, HWND hWndParent);

    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bInModalLoop;
    BOOL m_bContinueModal;
    void RunModalLoop();
};

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, DWORD& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_Text(CDataExchange* pDX, int nIDC, float& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Slider(CDataExchange* pDX, int nIDC, int& value);

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minVal, double maxVal);

// The dialog procedure of dialogs created through CDialog.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
