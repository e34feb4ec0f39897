// Helpers of the window-layer tests.
#pragma once

#include <functional>

#include "AfxWin.h"
#include "afxwin_test_ids.h"

// Dispatches every message waiting in this thread's queue (WM_QUIT aside,
// which stays for the caller to see).
inline void PumpMessages()
{
    MSG msg;
    while (::PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE) && msg.message != WM_QUIT) {
        ::PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE);
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// Takes a pending WM_QUIT out of the queue; its exit code, or -1 when none.
inline int TakeQuitMessage()
{
    MSG msg;
    if (::PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE))
        return (int)msg.wParam;
    return -1;
}

// A dialog of IDD_TEST that runs a script inside its own modal loop, once it
// is on screen: the script acts as the user would and ends the dialog.
class CScriptedDialog : public CDialog {
public:
    explicit CScriptedDialog(UINT nIDTemplate = IDD_TEST, CWnd* pParent = NULL) : CDialog(nIDTemplate, pParent) {}

    std::function<void(CScriptedDialog&)> m_script;
    int m_nInitCalls = 0;

    BOOL OnInitDialog() override
    {
        m_nInitCalls++;
        BOOL bResult = CDialog::OnInitDialog();
        // A timer: it fires only once the queue is empty, after the loop has
        // shown the dialog.
        SetTimer(kScriptTimer, 1);
        return bResult;
    }

protected:
    static const UINT_PTR kScriptTimer = 0x5C;

    afx_msg void OnTimer(UINT_PTR nIDEvent)
    {
        if (nIDEvent != kScriptTimer)
            return CDialog::OnTimer(nIDEvent);
        if (!IsWindowVisible() && ++m_nWaits < 500)
            return;
        KillTimer(kScriptTimer);
        if (m_script)
            m_script(*this);
    }

    DECLARE_MESSAGE_MAP()

private:
    int m_nWaits = 0;
};
