/*
 * Maps a flag to a ShowWindow command and shows a tip at the mouse on request.
 */
#include "BalloonTips.h"

#include <commctrl.h>

#include "COXToolTipCtrl.h"
#include "TranslateText.h"

int ShowCmdFromBool(bool show)
{
    return show ? SW_SHOW : SW_HIDE;
}

void ShowBalloonTip(CWnd* window, COXToolTipCtrl** toolTip, UINT stringId)
{
    if (!window || !toolTip)
        return;
    COXToolTipCtrl* tip = *toolTip;
    if (!tip)
        tip = new COXToolTipCtrl;
    else
        tip->HideTip();
    // Tests the window, not the pointer, so a kept control whose window is gone gets a new one.
    if (!tip->GetSafeHwnd()) {
        tip->CreateEx(window, WS_POPUP | WS_CAPTION | WS_SYSMENU | TTS_ALWAYSTIP,
                      WS_EX_TOPMOST | WS_EX_STATICEDGE | WS_EX_CLIENTEDGE | WS_EX_TOOLWINDOW);
        // The blank only registers the tool; the real text follows below.
        tip->AddTool(window, " ");
        tip->SetMaxTipWidth(210);
    }
    CString current;
    if (tip->GetToolText(window, current)) {
        tip->UpdateTipText(TranslateText(stringId), window);
        POINT cursor = {};
        ::GetCursorPos(&cursor);
        tip->ShowTipAt(window, cursor);
    }
    *toolTip = tip;
}
