/*
 * Shows a translated help text as a balloon at the mouse cursor, through a replaceable function.
 * ShowEditorBalloonTip calls whatever g_balloonTip holds; that pointer is never null, since
 * SetBalloonTipFunction puts ShellBalloonTip in place of null.
 */
#include "EditorBalloonTip.h"

#include <commctrl.h>

#include "AfxCommonCtrls.h"
#include "TranslateText.h"

namespace {

#ifndef TTS_BALLOON
#define TTS_BALLOON 0x40
#endif

void ShellBalloonTip(CWnd* window, CToolTipCtrl** holder, UINT stringId)
{
    if (!window || !window->GetSafeHwnd() || !holder)
        return;
    CToolTipCtrl*& tip = *holder;
    if (!tip) {
        tip = new CToolTipCtrl;
        if (!tip->Create(window, TTS_BALLOON | TTS_NOPREFIX | TTS_ALWAYSTIP)) {
            delete tip;
            tip = nullptr;
            return;
        }
        tip->SetMaxTipWidth(300);
    }
    // One tracking tool, its text replaced on every press.
    static CString text;
    text = TranslateText(stringId);
    TOOLINFOA info = {};
    // The V1 size is also accepted by common controls before version 6, which reject the larger
    // structure.
    info.cbSize = TTTOOLINFOA_V1_SIZE;
    info.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    info.hwnd = window->GetSafeHwnd();
    info.uId = 1;
    info.lpszText = const_cast<char*>(static_cast<const char*>(text));
    // The tool is added once per control; later calls find it by the same hwnd and uId and change
    // only its text.
    if (!tip->SendMessage(TTM_GETTOOLCOUNT))
        tip->SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    else
        tip->SendMessage(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
    POINT cursor;
    ::GetCursorPos(&cursor);
    // Positioned before activation, so that the balloon appears at the cursor straight away.
    tip->SendMessage(TTM_TRACKPOSITION, 0, MAKELPARAM(cursor.x, cursor.y));
    tip->SendMessage(TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
}

BalloonTipFunction g_balloonTip = ShellBalloonTip;

}  // namespace

void ShowEditorBalloonTip(CWnd* window, CToolTipCtrl** holder, UINT stringId)
{
    g_balloonTip(window, holder, stringId);
}

void SetBalloonTipFunction(BalloonTipFunction function)
{
    g_balloonTip = function ? function : ShellBalloonTip;
}
