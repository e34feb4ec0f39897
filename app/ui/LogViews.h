// The views of the application log: both list the entries (text, source,
// time) with an icon per level, attached to g_Logger's list model.
//
// dlgLog: the log window (template 340), made once by the main window,
// modeless; the list fills the client area.
// CDlgError: the error dialog (template 364) that the log shows for each
// error while "LogErrorMessageBoxes" is set: the message and its buttons;
// "...>>" shows or hides the whole log below them.
#pragma once

#include "AfxWin.h"
#include "nDataList.h"

// The columns and icons both views share.
void PrepareLogList(nDataList& list, CImageList& images);

// Makes the error dialog the way the application log shows errors (the log
// itself, below the UI framework, falls back to a message box); the program
// calls it once at start-up.
void UseLogErrorDialog();
