// The help balloons of the encoding-options editor. The balloon belongs to
// the disc-project part of the program; until it is linked in, the shell
// shows one of its own. A program part (or a test) replaces the function.
//
//   ShowEditorBalloonTip(this, &m_pBalloonTip, 4715);   // created on first use
#pragma once

#include "AfxWin.h"

class CToolTipCtrl;

// Shows string stringId as a balloon of window at the cursor; the tooltip
// control is made on first use and kept in *holder (the caller deletes it).
typedef void (*BalloonTipFunction)(CWnd* window, CToolTipCtrl** holder, UINT stringId);

void ShowEditorBalloonTip(CWnd* window, CToolTipCtrl** holder, UINT stringId);
// Null goes back to the shell's own balloon.
void SetBalloonTipFunction(BalloonTipFunction function);
