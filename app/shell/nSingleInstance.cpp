/*
 * Decides at startup whether this process may go on, using one name for both a mutex and a window
 * class. A start that creates the mutex registers the class and keeps the handle until
 * destruction; one that finds the mutex taken looks for the other window, raises it or shows a
 * message, and gets false.
 */
#include "nSingleInstance.h"

#include "Branding.h"

nSingleInstance::nSingleInstance() : m_hMutex(nullptr) {}

nSingleInstance::~nSingleInstance()
{
    if (m_hMutex) {
        ReleaseMutex(m_hMutex);
        CloseHandle(m_hMutex);
    }
}

void nSingleInstance::ShowMessage(const char* text)
{
    MessageBoxA(nullptr, text, g_szProductTitle, MB_OK | MB_ICONSTOP);
}

bool nSingleInstance::Check(UINT nameId, UINT messageId, const char* windowTitle)
{
    CString text;
    // For a string "Name\nMore" field 0 is "Name".
    if (text.LoadString(nameId))
        AfxExtractSubString(m_strName, text, 0, '\n');

    m_hMutex = CreateMutexA(nullptr, FALSE, m_strName);
    // Read before another call can change it: CreateMutexA also returns a valid handle when the
    // mutex already exists, and only this code tells the two cases apart.
    DWORD error = GetLastError();
    // A mutex that exists but cannot be opened (another user's or a
    // process with other rights holds it) is a running instance as much as
    // one we can open: both would share one settings file.
    if (m_hMutex && error != ERROR_ALREADY_EXISTS) {
        WNDCLASSA wc = {};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nameId));
        wc.hCursor = ::LoadCursorA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(32512));
        if (!wc.hCursor)
            wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = m_strName;
        if (AfxRegisterClass(&wc))
            return true;
        ShowMessage("Failed to register window class!");
        return false;
    }

    // Closed so that this process does not keep the name alive once the first instance ends.
    if (m_hMutex)
        CloseHandle(m_hMutex);
    m_hMutex = nullptr;
    HWND other = FindWindowExA(nullptr, nullptr, m_strName, nullptr);
    if (!other && windowTitle)
        other = FindWindowA(nullptr, windowTitle);
    if (other) {
        ShowWindow(other, SW_RESTORE);
        BringWindowToTop(other);
        SetForegroundWindow(other);
    } else {
        CString message;
        message.LoadString(messageId);
        ShowMessage(message);
    }
    return false;
}
