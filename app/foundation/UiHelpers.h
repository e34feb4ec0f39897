// Small user-interface helpers of the dialogs: shortening a path for
// display, the shell's folder picker, routing a dialog's commands to a
// second command target and filling a dialog's buttons and labels from the
// string table.
//
//   char shown[20]; CompactPath(shown, "C:\\Videos\\Holiday\\clip.avi", 20);  // C:\Vide...\clip.avi
//   CString folder = "C:\\Out"; if (BrowseForFolder(folder, "Output", true)) ...
//   BOOL kstDialog::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
//   { return RouteCmdMsg(this, m_pModule, id, code, extra, info); }
#pragma once

#include "AfxWin.h"

// The path shortened with "..." to at most size - 1 characters (the drive
// or root and the file name kept as long as they fit); never splits a
// double-byte character. Non-zero on success, 0 when size leaves no room.
int CompactPath(char* out, const char* path, int size);

// The shell folder browser, owned by the application's main window and
// opened at the folder's text. True when the user picked a file-system
// folder: folder becomes its path; otherwise folder keeps its text.
bool BrowseForFolder(CString& folder, const CString& title, bool noNewFolder);
// The browser's callback: selects the start folder when the browser opens,
// shows the selected folder's path as status text.
int CALLBACK BrowseForFolderCallback(HWND window, UINT message, LPARAM lParam, LPARAM data);

// Command routing for dialogs whose commands a second object handles: OK,
// Cancel and the exit command go to the dialog's own routing, everything
// else to target (with a command-update object of the dialog's control of
// that id when extra is null); then, for commands and notifications, the
// dialog's controls are enabled from the dialog and from the target
// (controls without a handler stay enabled). TRUE. A handler query
// (info not null) only asks and answers whether a handler exists.
BOOL RouteCmdMsg(CDialog* dialog, CCmdTarget* target, UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info);

// Gives each "Button" and "Static" child of the dialog that the framework
// has no object for the text of the string whose id is the control's id,
// when the string table has one.
void SkinDialogChildren(CWnd* dialog);
