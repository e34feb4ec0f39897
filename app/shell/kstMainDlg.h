// kstMainDlg: the program's one top-level window, a dialog run modally by
// the application, whose modal loop is the main loop. It carries the menu
// and accelerators, the skinned tab strip, the tray icon and the page area
// with the converter, player, cutter and DV capture pages, shown one at a
// time by the command whose id is the page's id. Commands go first to the
// page manager, then to the window's own handlers, then to the application.
#pragma once

#include "AfxWin.h"
#include "CTXConvertProfileList.h"
#include "nCmdDialogManager.h"
#include "nDataList.h"
#include "nMap.h"
#include "nMediaPlayer.h"

class CAniMenuTrayIcon;
class iSkinPanel;

class iMainDlg {
public:
    virtual HWND GetHwnd() = 0;
    virtual void SetMode(int mode) = 0;
    // Deletes the tray icon and the window object; GetMainDlg is null after.
    virtual void Destroy() = 0;

protected:
    ~iMainDlg() = default;
};

class kstMainDlg : public CDialog, public iMediaPlayer::Notify, public iMainDlg {
public:
    kstMainDlg();
    ~kstMainDlg() override;

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;

    // iMainDlg
    HWND GetHwnd() override { return m_hWnd; }
    void SetMode(int mode) override;
    void Destroy() override;
    // iMediaPlayer::Notify
    void OnPlayerEvent(int event) override;

    // The tray tooltip: the text, or the product title for null. 0.
    int SetTrayTooltip(const char* text);

    int GetMode() const { return m_nMode; }
    CAniMenuTrayIcon* GetTrayIcon() const { return m_pTrayIcon; }
    HACCEL GetAccelerators() const { return m_hAccelerators; }

    nCmdDialogManager m_Pages;
    CTXConvertProfileList m_ProfileList;
    nMap<int, int, nDataList, nDataList&> m_Lists;
    int m_nListColumnWidth;
    CImageList m_RowHeight;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowLogWindow();
    void ToggleAlwaysOnTop();
    void HideProfileList();
    void CreatePages();
    void CreateProgressWindow();
    void AttachLists();
    // The converter page's panels, profile drop-down, list columns and
    // texts (kstMainDlgConvertPanel.cpp).
    void CreateConvertPanel();
    // The player, cutter and DV pages' panels (kstMainDlgPages.cpp).
    void CreatePlayerPanel();
    void CreateCutterPanel();
    void CreateDvPanel();
    void CreatePlayerPanels(nCmdDialog& page, bool player);

    int m_nMode;
    CString m_strFontFace;
    int m_nFontHeight;
    COLORREF m_TextColor;
    COLORREF m_DisabledTextColor;
    CAniMenuTrayIcon* m_pTrayIcon;
    HACCEL m_hAccelerators;
    iSkinPanel* m_pTabs;
};

// Creates the one main window object (its window opens with DoModal).
kstMainDlg* CreateMainDlg();
// The main window, or null while there is none.
iMainDlg* GetMainDlg();
// A command sent to the main window, when there is one; returns once it ran.
void SendMainWindowCommand(UINT id);

// The process-wide fonts of the lists and of the skin (null until the main
// window opens).
extern HFONT g_hListFont;
extern HFONT g_hSkinFont;
