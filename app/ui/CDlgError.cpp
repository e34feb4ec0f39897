/*
 * Shows an error message with the log list hidden at first, and lets the details button grow and
 * shrink the dialog. The message reaches its control during initialization, so it must be set
 * before DoModal.
 */
#include "CDlgError.h"

#include "LogViewsResource.h"
#include "nLogger.h"

BEGIN_MESSAGE_MAP(CDlgError, CDialog)
ON_BN_CLICKED(IDC_ERROR_DETAILS, OnDetails)
END_MESSAGE_MAP()

CDlgError::CDlgError(CWnd* parent) : CDialog(IDD_ERROR, parent), m_bDetails(false) {}

void CDlgError::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LOG_LIST, m_List);
    DDX_Text(pDX, IDC_ERROR_MESSAGE, m_strMessage);
}

BOOL CDlgError::OnInitDialog()
{
    // Runs first because its data exchange attaches m_List to the control used below.
    CDialog::OnInitDialog();
    PrepareLogList(m_List, m_Images);
    m_List.ShowWindow(SW_HIDE);
    CRect window;
    GetWindowRect(&window);
    SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() - DETAILS_HEIGHT,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_bDetails = false;
    if (g_Logger)
        g_Logger->AddClient(&m_List, true);
    return TRUE;
}

void CDlgError::OnDetails()
{
    m_bDetails = !m_bDetails;
    CRect window;
    GetWindowRect(&window);
    // Relative to the current height: a 300-pixel template opens at 200, then toggles between 300
    // and 200.
    int height = window.Height() + (m_bDetails ? DETAILS_HEIGHT : -DETAILS_HEIGHT);
    SetWindowPos(nullptr, 0, 0, window.Width(), height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_List.ShowWindow(m_bDetails ? SW_SHOW : SW_HIDE);
}
