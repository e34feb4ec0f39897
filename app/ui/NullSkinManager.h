// NullSkinManager: the skin engine of a program that found no skins. Every
// call succeeds and changes nothing: loading and selecting answer true, the
// getters leave their arguments as they are, and every panel asked for is
// one panel that is never attached to a window, so its owner can add items
// to it as usual.
#pragma once

#include "CSkinPanel.h"
#include "iSkinManager.h"

class NullSkinManager : public iSkinManager {
public:
    void CreateRoundSlider(HWND, int, int, int, int, int, int, UINT) override {}
    void Reserved(int) override {}
    BOOL OnCmdMsg(CCmdTarget*, UINT, int, void*, AFX_CMDHANDLERINFO*) override { return FALSE; }
    iSkinPanel* CreatePanel(HWND, const char*) override { return &m_panel; }
    void SetNotifier(iSkinNotify*) override {}
    void SkinWindow(CWnd*, bool) override {}
    bool LoadSkin(const char*) override { return true; }
    bool SelectSkin(int) override { return true; }
    void SetButtonStrip(UINT, UINT) override {}
    void GetSkinNames(nArray<CString>&) override {}
    void SetFont(const LOGFONTA*) override {}
    int ApplyPosition(CWnd*, UINT) override { return 0; }
    int GetDefaultFont(CString&, int&) override { return 0; }
    int GetDefaultTextColors(COLORREF&, COLORREF&) override { return 0; }
    int ApplyListColors(nListCtrl*) override { return 0; }
    void SetLargeLayoutAllowed(bool) override {}
    virtual ~NullSkinManager() = default;

private:
    CSkinPanel m_panel;
};
