/*
 * Fills the icon record anew at each WM_SIZE, then adds or deletes the icon by the kind of size
 * change. The result is 1 for every message, so it does not tell the caller whether anything was
 * done.
 */
#include "nTrayIcon.h"

#include <cstring>

static_assert(sizeof(NOTIFYICONDATAA) >= nTrayIcon::RecordSize, "the record holds the fields the shell reads");

nTrayIcon::nTrayIcon()
{
    std::memset(&m_data, 0, sizeof m_data);
    m_data.cbSize = RecordSize;
}

nTrayIcon::~nTrayIcon() = default;

LRESULT nTrayIcon::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE) {
        m_data.hWnd = window;
        // The shell knows an icon by window and id; the fixed id lets the delete find the icon
        // added earlier.
        m_data.uID = 1;
        m_data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        m_data.uCallbackMessage = CallbackMessage;
        m_data.hIcon = reinterpret_cast<HICON>(::SendMessageA(window, WM_GETICON, ICON_SMALL, 0));
        ::GetWindowTextA(window, m_data.szTip, 64);
        if (wParam == SIZE_MINIMIZED) {
            ::Shell_NotifyIconA(NIM_ADD, &m_data);
            ::ShowWindow(window, SW_HIDE);
        } else {
            ::Shell_NotifyIconA(NIM_DELETE, &m_data);
        }
    } else if (message == CallbackMessage && lParam == WM_LBUTTONDOWN) {
        ::ShowWindow(window, SW_RESTORE);
        ::SetForegroundWindow(window);
    }
    return 1;
}
