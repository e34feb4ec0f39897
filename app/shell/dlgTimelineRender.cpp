/*
 * Lets the command target in m_pTarget run the dialog: it hears of the opening, gets the commands
 * and fills the controls.
 */
#include "dlgTimelineRender.h"

#include "TimelineResource.h"
#include "UiHelpers.h"

dlgTimelineRender::dlgTimelineRender(CWnd* parent)
    : CDialog(IDD_TIMELINE_RENDER, parent), m_pTarget(nullptr), m_bAllowLossless(false)
{
}

void dlgTimelineRender::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_RENDER_STATUS, m_strStatus);
}

BOOL dlgTimelineRender::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The target receives the address of the window handle before the first update pass, so it
    // knows the dialog when that pass asks for the controls' states.
    if (m_pTarget)
        m_pTarget->OnCmdMsg(IDD_TIMELINE_RENDER, 0, &m_hWnd, nullptr);
    UpdateDialogControls(this, FALSE);
    return TRUE;
}

BOOL dlgTimelineRender::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    // Cancel stops a running render before the dialog closes.
    if (id == IDCANCEL && code == 0 && !info && m_pTarget)
        m_pTarget->OnCmdMsg(id, code, extra, nullptr);
    return RouteCmdMsg(this, m_pTarget, id, code, extra, info);
}
