// Driving modal loops from a test: a ModalScript calls its step from every
// message loop of the creating thread (a dialog's DoModal, a message box, a
// common dialog) about every periodMs milliseconds, until the step returns
// true or the script is destroyed.  The step acts as the user would (sets
// texts, posts WM_COMMAND IDOK to the dialog) and must not throw.
//
//   ModalScript script([] {
//     HWND hDlg = FindModalDialog();
//     if (hDlg == NULL) return false;          // not open yet
//     SetDlgItemTextA(hDlg, IDC_NAME, "x");
//     PostMessageA(hDlg, WM_COMMAND, IDOK, 0);
//     return true;                             // done
//   });
//   EXPECT_EQ(dlg.DoModal(), IDOK);
//
// It uses a thread timer, so nothing of the dialog has to be prepared for
// the test.  A step that opens a loop of its own is not called again until
// it returns.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

class ModalScript {
public:
    explicit ModalScript(std::function<bool()> step, UINT periodMs = 10) : m_step(std::move(step))
    {
        m_id = ::SetTimer(NULL, 0, periodMs, &ModalScript::OnTimer);
        if (m_id != 0)
            Scripts()[m_id] = this;
    }
    ~ModalScript() { Stop(); }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // True once the step has returned true.
    bool Done() const { return m_bDone; }

private:
    void Stop()
    {
        if (m_id == 0)
            return;
        ::KillTimer(NULL, m_id);
        Scripts().erase(m_id);
        m_id = 0;
    }
    static std::map<UINT_PTR, ModalScript*>& Scripts()
    {
        static std::map<UINT_PTR, ModalScript*> s_scripts;
        return s_scripts;
    }
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD)
    {
        auto it = Scripts().find(id);
        if (it == Scripts().end()) {
            ::KillTimer(NULL, id);
            return;
        }
        ModalScript* self = it->second;
        if (self->m_bRunning)
            return;
        self->m_bRunning = true;
        bool bDone = self->m_step();
        self->m_bRunning = false;
        if (bDone) {
            self->m_bDone = true;
            self->Stop();
        }
    }

    std::function<bool()> m_step;
    UINT_PTR m_id = 0;
    bool m_bRunning = false;
    bool m_bDone = false;
};

inline BOOL CALLBACK FindModalDialogVisit(HWND hWnd, LPARAM lParam)
{
    char name[16] = {};
    ::GetClassNameA(hWnd, name, sizeof name);
    if (lstrcmpA(name, "#32770") != 0 || !::IsWindowVisible(hWnd) || !::IsWindowEnabled(hWnd))
        return TRUE;
    *reinterpret_cast<HWND*>(lParam) = hWnd;
    return FALSE;
}

// The dialog the user would be looking at: the first visible and enabled
// dialog window of this thread in z-order (the innermost modal one), or null.
inline HWND FindModalDialog()
{
    HWND hFound = NULL;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindModalDialogVisit, (LPARAM)&hFound);
    return hFound;
}

inline BOOL CALLBACK FindFileDialogVisit(HWND hWnd, LPARAM lParam)
{
    char name[16] = {};
    ::GetClassNameA(hWnd, name, sizeof name);
    if (lstrcmpA(name, "#32770") != 0 || (!::GetDlgItem(hWnd, 0x47c) && !::GetDlgItem(hWnd, 0x480)))
        return TRUE;
    *reinterpret_cast<HWND*>(lParam) = hWnd;
    return FALSE;
}

// The common file dialog this thread runs (the dialog with a file name
// field), or null. Shown and enabled or not: a dialog whose owner is a
// window of another thread may be disabled by that window's own modal
// dialogs or hidden with it; it still takes the commands posted to it.
inline HWND FindFileDialog()
{
    HWND hFound = NULL;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindFileDialogVisit, (LPARAM)&hFound);
    return hFound;
}

// A step that answers the common file dialog with a path as a user would:
// the path into the file name field, then OK; and again every half second
// while the dialog stays open, for an OK that reaches the dialog while it
// is still setting itself up is lost, and the dialog may fill the field
// from its list after the path went in. The step never finishes by itself
// (the script ends with its scope); *answered, when given, tells that it
// acted.
inline std::function<bool()> FileDialogAnswer(const std::string& path, bool* answered = nullptr)
{
    DWORD last = 0;
    bool acted = false;
    return [path, answered, last, acted]() mutable {
        HWND dialog = FindFileDialog();
        if (!dialog || (acted && ::GetTickCount() - last < 500))
            return false;
        // The explorer layout's file name combo box or the old layout's edit.
        bool typed = false;
        for (int id : {0x47c, 0x480})
            if (HWND field = ::GetDlgItem(dialog, id))
                typed = ::SetWindowTextA(field, path.c_str()) || typed;
        if (!typed)
            return false;
        ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        acted = true;
        last = ::GetTickCount();
        if (answered)
            *answered = true;
        return false;
    };
}

