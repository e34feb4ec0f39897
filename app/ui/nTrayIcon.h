// nTrayIcon: hides a window in the notification area while it is
// minimised. The window's procedure hands its messages to HandleMessage:
// minimising adds the icon (the window's small icon, its title as tip) and
// hides the window; a left click on the icon restores it.
#pragma once

#include <windows.h>
#include <shellapi.h>

class nTrayIcon {
public:
    // The callback message of the icon.
    enum { CallbackMessage = 2326 };
    // The record size of the shell version the program was made for; the
    // platform headers' record is larger.
    enum { RecordSize = 488 };

    nTrayIcon();
    virtual ~nTrayIcon();

    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    const NOTIFYICONDATAA& GetData() const { return m_data; }

private:
    NOTIFYICONDATAA m_data;
};
