// The program's icon in the notification area, in three layers:
// CTrayIcon owns the shell icon through a hidden 10 x 10 popup window that
// receives the icon's callback message (registered as "CTrayIcon");
// CMenuTrayIcon adds the right-click menu and the default command of a
// double click; CAniMenuTrayIcon joins it with CAniIcon, a frame animation
// of the icon (which nothing in the program starts).
//
//   CAniMenuTrayIcon tray(PRODUCT_TITLE, icon, IDR_TRAY_MENU, 0, FALSE);
//   tray.SetMenuDefaultItem(ID_TRAY_RESTORE, FALSE);
//   tray.SetTooltipText("Converting - 40 %");
#pragma once

#include "AfxWin.h"

#include <shellapi.h>

class CTrayIcon : public CWnd {
public:
    // The record size of the shell the program was made for (with balloon
    // fields); the platform headers' record is larger.
    enum { RecordSize = 488, TooltipRoom = 128, TextRoom = 200 };

    CTrayIcon();
    ~CTrayIcon() override;

    bool Create(const char* tooltip, HICON icon, UINT id);
    void RemoveIcon();
    BOOL SetTooltipText(const char* text);
    BOOL SetIcon(HICON icon);

    bool IsEnabled() const { return m_bEnabled; }
    const NOTIFYICONDATAA& GetRecord() const { return m_nid; }
    static UINT CallbackMessage();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The window that receives the icon's commands: the application's main
    // window.
    virtual CWnd* GetTarget();
    // The shell call; tests may watch it.
    virtual BOOL Notify(DWORD message, NOTIFYICONDATAA* record);

    bool m_bEnabled;
    bool m_bWindowCreated;
    NOTIFYICONDATAA m_nid;
    char m_szTooltip[TextRoom];
    HICON m_hIcon;
};

class CMenuTrayIcon : public CTrayIcon {
public:
    CMenuTrayIcon(const char* tooltip, HICON icon, UINT menuId, UINT defaultItem, BOOL byPosition);

    bool SetMenuDefaultItem(UINT item, BOOL byPosition);

protected:
    CMenuTrayIcon();
    void Init(const char* tooltip, HICON icon, UINT menuId, UINT defaultItem, BOOL byPosition);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The icon's menu resource in the thread's language (the caller
    // destroys it); null when it cannot be loaded.
    virtual HMENU LoadIconMenu();

    UINT m_nDefaultItem;
    BOOL m_bDefaultByPosition;
    bool m_bDoubleClick;
};

class CAniIcon {
public:
    enum { TimerId = 1032 };

    CAniIcon();
    virtual ~CAniIcon();
    virtual HICON GetIcon() = 0;
    virtual void SetIcon(HICON icon) = 0;
    virtual void SetTimer(UINT id, UINT period, TIMERPROC callback) = 0;
    virtual void KillTimer(UINT id) = 0;
    // Non-zero when the message was the animation's.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    void Stop();

protected:
    LONGLONG m_nStartTime;
    int m_nDuration;
    UINT m_nTimer;
    HICON* m_pFrames;
    HICON* m_pCurrent;
    HICON m_hSavedIcon;
};

class CAniMenuTrayIcon : public CMenuTrayIcon, public CAniIcon {
public:
    CAniMenuTrayIcon(const char* tooltip, HICON icon, UINT menuId, UINT defaultItem, BOOL byPosition);
    ~CAniMenuTrayIcon() override;

    HICON GetIcon() override { return m_nid.hIcon; }
    void SetIcon(HICON icon) override { CTrayIcon::SetIcon(icon); }
    void SetTimer(UINT id, UINT period, TIMERPROC callback) override;
    void KillTimer(UINT id) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A menu resource of the program in the thread's language (falling back on
// the resource module's own choice); the caller destroys it.
HMENU LoadMenuInThreadLanguage(UINT menuId);
