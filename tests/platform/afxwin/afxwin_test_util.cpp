/*
 * Ties WM_TIMER to the scripted dialog's OnTimer, which runs the script.
 */
#include "afxwin_test_util.h"

BEGIN_MESSAGE_MAP(CScriptedDialog, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()
