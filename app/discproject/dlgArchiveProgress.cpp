#include "dlgArchiveProgress.h"

#include <commctrl.h>

#include <cmath>

#include "DiscProjectResource.h"
#include "nLogger.h"

dlgArchiveProgress* g_pArchiveProgress = nullptr;

dlgArchiveProgress::dlgArchiveProgress() = default;

HWND dlgArchiveProgress::Bar() const
{
    return m_hWnd ? ::GetDlgItem(m_hWnd, IDC_PROGRESS_BAR) : nullptr;
}

void dlgArchiveProgress::SetProgress(double position)
{
    // Truncated toward zero: 99.9 is 99 and -0.5 is 0, never a rounded 100.
    int value = static_cast<int>(std::trunc(position));
    if (HWND bar = Bar())
        ::PostMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(value), 0);
}

void dlgArchiveProgress::SetStatusText(const char* text)
{
    if (!text)
        text = "";
    if (g_Logger)
        g_Logger->Info(CString(text));
    if (m_hWnd)
        ::SetDlgItemTextA(m_hWnd, IDC_PROGRESS_STATUS, text);
}

void dlgArchiveProgress::SetRange(int upper)
{
    if (HWND bar = Bar())
        ::PostMessageA(bar, PBM_SETRANGE32, 0, upper);
}

BOOL dlgArchiveProgress::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_Cancelled = 0;
    if (HWND bar = Bar())
        ::SendMessageA(bar, PBM_SETRANGE32, 0, 100);
    g_pArchiveProgress = this;
    return TRUE;
}

BOOL dlgArchiveProgress::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_PROGRESS_STOP) {
        m_Cancelled = 1;
        return TRUE;
    }
    // Escape and Enter must not destroy the one progress window.
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
        return TRUE;
    return CDialog::OnCommand(wParam, lParam);
}

LRESULT dlgArchiveProgress::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SHOWWINDOW:
        // A job shows the window when it starts: a Stop pressed during an
        // earlier job must not cancel this one.
        if (wParam)
            m_Cancelled = 0;
        break;
    case WM_DESTROY:
        m_Cancelled = 1;
        break;
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
