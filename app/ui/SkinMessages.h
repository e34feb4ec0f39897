// Messages between skinned controls and the windows behind them.
#pragma once

#include <windows.h>

// wParam = the DC, lParam = the asking control's window: the receiver paints
// the part of its picture behind the control into the DC; non-zero when it
// did.
#define WM_SKIN_PAINTBKGND 0x8101
// A child asks its parent for the parent's back buffer (lParam 0).
#define WM_SKIN_GETBKGND 0x8102
// Posted to the other radio buttons of a group when one becomes checked.
#define WM_SKIN_UNCHECK 0x500

// WM_PAINT of a control that draws everything while its background is
// erased: the update region is only validated.
inline void SkinValidatePaint(HWND window)
{
    PAINTSTRUCT paint;
    ::BeginPaint(window, &paint);
    ::EndPaint(window, &paint);
}
