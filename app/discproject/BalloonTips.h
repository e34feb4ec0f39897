// Two helpers of the disc-project pages that other dialogs use too: the
// ShowWindow command of a flag, and a tip shown at the mouse at once.
#pragma once

#include "AfxWin.h"

class COXToolTipCtrl;

// SW_SHOW for true, SW_HIDE for false.
int ShowCmdFromBool(bool show);

// Shows the text of string id as the window's tip at the mouse position.
// The caller keeps the control in *toolTip (null at first): it is created
// on the first call and reused (its previous tip hidden) later.
void ShowBalloonTip(CWnd* window, COXToolTipCtrl** toolTip, UINT stringId);
