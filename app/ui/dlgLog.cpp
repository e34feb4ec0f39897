/*
 * Shows the log in a dialog filled by one list, which is attached, prepared and then registered
 * with the logger if there is one.
 */
#include "dlgLog.h"

#include "LogViewsResource.h"
#include "nLogger.h"

BEGIN_MESSAGE_MAP(dlgLog, CDialog)
ON_WM_SIZE()
END_MESSAGE_MAP()

dlgLog::dlgLog(CWnd* parent) : CDialog(IDD_LOG, parent) {}

void dlgLog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LOG_LIST, m_List);
}

BOOL dlgLog::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches m_List; the list is usable only after it.
    CDialog::OnInitDialog();
    PrepareLogList(m_List, m_Images);
    if (g_Logger)
        g_Logger->AddClient(&m_List, true);
    return TRUE;
}

void dlgLog::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // A size message can arrive before the list is attached.
    if (m_List.GetSafeHwnd())
        m_List.MoveWindow(0, 0, cx, cy);
}
