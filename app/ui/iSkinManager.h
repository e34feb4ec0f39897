// The skin engine as the rest of the program sees it: one process-wide
// manager reached through InitSkins, either the real SkinManager or, when no
// skin can be found, a NullSkinManager that accepts every call and does
// nothing, so the program runs unskinned without further tests.
#pragma once

#include "afx.h"
#include "AfxWin.h"
#include "nArray.h"

class CCmdTarget;
class nListCtrl;
class iSkinPanel;

// A host's receiver of skin events.
class iSkinNotify {
public:
    virtual void OnSkinChanged(const char* skinName) = 0;
    // Asked before windows are refreshed after a move; false skips it.
    virtual void AllowRefresh(bool& allow) = 0;

protected:
    ~iSkinNotify() = default;
};

class iSkinManager {
public:
    // Slots in this order.
    virtual void CreateRoundSlider(HWND trackbar, int minimum, int maximum, int knobRadius, int dotRadius,
                                   int zeroAngle, int angleRange, UINT commandId) = 0;
    virtual void Reserved(int value) = 0;
    // Looks only at command-UI updates; always FALSE so routing goes on.
    virtual BOOL OnCmdMsg(CCmdTarget* target, UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) = 0;
    virtual iSkinPanel* CreatePanel(HWND window, const char* elementName) = 0;
    virtual void SetNotifier(iSkinNotify* notifier) = 0;
    virtual void SkinWindow(CWnd* window, bool ownBackground) = 0;
    virtual bool LoadSkin(const char* name) = 0;
    virtual bool SelectSkin(int index) = 0;
    virtual void SetButtonStrip(UINT controlId, UINT stripIndex) = 0;
    virtual void GetSkinNames(nArray<CString>& names) = 0;
    virtual void SetFont(const LOGFONTA* font) = 0;
    virtual int ApplyPosition(CWnd* parent, UINT controlId) = 0;
    virtual int GetDefaultFont(CString& face, int& height) = 0;
    virtual int GetDefaultTextColors(COLORREF& text, COLORREF& disabledText) = 0;
    virtual int ApplyListColors(nListCtrl* list) = 0;
    virtual void SetLargeLayoutAllowed(bool allowed) = 0;

protected:
    ~iSkinManager() = default;
};

// Sets up the process-wide SkinManager on the skins folder; when no skin is
// found there or in the fallback folder, tells the user and hands out the
// process-wide NullSkinManager instead.
iSkinManager* InitSkins(const char* skinsFolder);
