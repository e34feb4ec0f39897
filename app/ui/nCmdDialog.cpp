/*
 * Routes what happens in a dialog to m_pTarget. OnCmdMsg forwards ids other than OK and Cancel,
 * then updates the controls and the combo boxes in m_combos so that they show the target's new
 * state. WindowProc turns trackbar scrolling into commands and runs the first update pass.
 * m_groups holds window handles by group name, looked up at once when the dialog has a window and
 * otherwise by RefreshGroupWindows at WM_INITDIALOG. Without a target, ordinary ids are reported
 * as unhandled.
 */
#include "nCmdDialog.h"

#include "COXToolTipCtrl.h"

#include <cstdarg>
#include <cstring>

namespace {

// The state object of commands that arrive without one, so that a target
// can reach the control that sent the command. One is enough: routing runs
// on the UI thread, and the object lives for one call.
CCmdUI& SharedCommandState()
{
    static CCmdUI state;
    return state;
}

// Controls that are never disabled for want of a handler: those that are no
// buttons, and the buttons that keep a state of their own.
bool MayDisableWithoutHandler(HWND window)
{
    if (!(::SendMessageA(window, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON))
        return false;
    // The low four bits of a button's style hold its type; the other style bits must be masked off
    // before the comparison.
    UINT style = static_cast<UINT>(::GetWindowLongA(window, GWL_STYLE)) & 0x0F;
    return style != BS_AUTOCHECKBOX && style != BS_AUTO3STATE && style != BS_GROUPBOX && style != BS_AUTORADIOBUTTON;
}

}  // namespace

nCmdDialog::nCmdDialog() = default;

nCmdDialog::~nCmdDialog()
{
    delete m_pToolTip;
}

INT_PTR nCmdDialog::DoModal(UINT templateId, CCmdTarget* target)
{
    m_lpszTemplateName = MAKEINTRESOURCEA(LOWORD(templateId));
    m_pTarget = target;
    // Set before the base call, which returns only when the dialog has ended: OnCmdMsg reads the
    // flag to decide whether OK and Cancel may close the dialog.
    m_bModalRun = true;
    return CDialog::DoModal();
}

void nCmdDialog::SetToolTip(COXToolTipCtrl* toolTip)
{
    // Setting the current tooltip again must not delete it.
    if (toolTip != m_pToolTip)
        delete m_pToolTip;
    m_pToolTip = toolTip;
}

BOOL nCmdDialog::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    if (id != IDOK && id != IDCANCEL) {
        if (!m_pTarget)
            return FALSE;
        // A handler query asks whether the target has a handler; nothing runs.
        if (handlerInfo)
            return m_pTarget->OnCmdMsg(id, code, extra, handlerInfo);
        // An update request brings its own CCmdUI in extra. A plain command may bring nothing, so
        // the shared object is filled with the id and the control of that id.
        if (!extra && code != CN_UPDATE_COMMAND_UI) {
            CCmdUI& state = SharedCommandState();
            state.m_nID = id;
            state.m_pOther = GetDlgItem(static_cast<int>(id));
            extra = &state;
        }
        m_pTarget->OnCmdMsg(id, code, extra, handlerInfo);
        // CN_UPDATE_COMMAND_UI is negative and stays out of this range. Otherwise an update pass
        // over the dialog would start another full pass for each control it asks about.
        if (code >= 0 && code <= 0x8000)
            UpdateDialogControls(m_pTarget, FALSE);
        POSITION position = m_combos.GetStartPosition();
        while (position)
            m_combos.GetNext(position).UpdateCommandUI(m_pTarget, FALSE);
        // The target's answer is not passed on, and the dialog's own message map is not consulted
        // here for these ids.
        return TRUE;
    }
    // A modal dialog answers a query about OK or Cancel from its own map; a modeless page reports
    // both as handled.
    if (handlerInfo)
        return m_bModalRun ? CCmdTarget::OnCmdMsg(id, code, extra, handlerInfo) : TRUE;
    // The target hears of OK or Cancel before the dialog closes, while the controls can still be
    // read. Update requests have a negative code and are not passed on.
    if (code >= 0 && m_pTarget)
        m_pTarget->OnCmdMsg(id, code, extra, handlerInfo);
    // OK and Cancel end a modal run as usual; a modeless page stays open.
    if (m_bModalRun)
        return CCmdTarget::OnCmdMsg(id, code, extra, handlerInfo);
    return TRUE;
}

BOOL nCmdDialog::PreTranslateMessage(MSG* msg)
{
    if (m_pToolTip && m_pToolTip->GetSafeHwnd())
        m_pToolTip->RelayEvent(msg);
    return CDialog::PreTranslateMessage(msg);
}

LRESULT nCmdDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // lParam is the handle of the scrolling control; it is null for the dialog's own scroll bar,
    // which has no command.
    if (message == WM_HSCROLL && lParam) {
        HWND bar = reinterpret_cast<HWND>(lParam);
        char className[256] = {};
        ::GetClassNameA(bar, className, 255);
        if (std::strcmp(className, "msctls_trackbar32") == 0 && m_pTarget) {
            // The wrapper and the state live on the stack: the target can reach the trackbar
            // through m_pOther during the call but must not keep the pointer.
            CWnd slider(bar);
            CCmdUI state;
            state.m_nID = static_cast<UINT>(::GetWindowLongA(bar, GWL_ID));
            state.m_pOther = &slider;
            m_pTarget->OnCmdMsg(state.m_nID, CN_COMMAND, &state, nullptr);
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
    if (message == WM_INITDIALOG || message == static_cast<UINT>(-1)) {
        // The controls exist when WM_INITDIALOG arrives, and the base call may run initialization
        // that uses the groups, so the handles are looked up first.
        if (m_bHasGroups)
            RefreshGroupWindows();
        LRESULT result = CDialog::WindowProc(message, wParam, lParam);
        UpdateDialogControls(this, FALSE);
        if (m_pTarget)
            UpdateDialogControls(m_pTarget, FALSE);
        return result;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

nCmdComboBox& nCmdDialog::GetCommandCombo(UINT controlId)
{
    nCmdComboBox& combo = m_combos[controlId];
    // A call made before the dialog has a window returns an unattached wrapper. A later call
    // attaches that same wrapper, and one already attached is not subclassed again.
    if (!combo.GetSafeHwnd() && GetSafeHwnd())
        combo.SubclassDlgItem(controlId, this);
    return combo;
}

nCmdComboBox& nCmdDialog::FindCommandCombo(UINT controlId)
{
    return m_combos[controlId];
}

void nCmdDialog::AddCommandGroup(const char* group, UINT commandId, ...)
{
    CommandWindows& windows = m_groups[group];
    va_list ids;
    va_start(ids, commandId);
    // The list must end in 0, or va_arg reads past the arguments; a first id of 0 adds nothing.
    // Before the dialog has a window the handles are stored as null.
    for (UINT id = commandId; id != 0; id = va_arg(ids, UINT))
        windows.SetAt(id, GetSafeHwnd() ? ::GetDlgItem(m_hWnd, static_cast<int>(id)) : nullptr);
    va_end(ids);
    m_bHasGroups = true;
}

void nCmdDialog::RefreshGroupWindows()
{
    POSITION groups = m_groups.GetStartPosition();
    while (groups) {
        CommandWindows& windows = m_groups.GetNext(groups);
        POSITION position = windows.GetStartPosition();
        while (position) {
            const UINT* id = nullptr;
            // This is a reference into the map, so the assignment below changes the stored handle.
            HWND& window = windows.GetNext(position, id);
            window = ::GetDlgItem(m_hWnd, static_cast<int>(*id));
        }
    }
}

void nCmdDialog::UpdateCommandGroup(const char* group, CCmdTarget* target, BOOL disableIfNoHandler)
{
    if (!target)
        target = m_pTarget;
    CommandWindows* windows = m_groups.LookupValue(group);
    if (!windows || !target)
        return;
    POSITION position = windows->GetStartPosition();
    while (position) {
        HWND window = windows->GetNext(position);
        // A stored handle may be null or belong to a control destroyed since the lookup.
        if (!window || !::IsWindow(window))
            continue;
        CWnd temporary(window);
        CCmdUI state;
        state.m_nID = static_cast<UINT>(::GetWindowLongA(window, GWL_ID));
        state.m_pOther = &temporary;
        // The control's own object, then the dialog's map may claim it.
        CWnd* permanent = CWnd::FromHandlePermanent(window);
        if (permanent && permanent->OnCmdMsg(0, MAKELONG(0xFFFF, WM_COMMAND + WM_REFLECT_BASE), &state, nullptr))
            continue;
        // The qualified call searches the dialog's own map. The virtual OnCmdMsg would forward an
        // ordinary id to the target at once and skip that step.
        if (CCmdTarget::OnCmdMsg(state.m_nID, CN_UPDATE_COMMAND_UI, &state, nullptr))
            continue;
        state.DoUpdate(target, disableIfNoHandler && MayDisableWithoutHandler(window));
    }
}
