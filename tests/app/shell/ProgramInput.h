// Input to the real program as a person gives it, from a test in the same
// Wine prefix: the menu bar by the keyboard (Alt + the menu's letter, the
// arrows, Enter) or by the mouse, clicks, double clicks and hovering at points of its
// windows (the pointer moves there first, so hover states and tooltips see
// it), zones of its skinned panels by the centre of their zone in the skin's
// zone map, and the windows it opens: dialogs, message boxes, the open
// dialog, the tooltip. Keys and clicks are posted to the program's windows
// as the system posts them, so another test's window on the shared display
// cannot take them.
//
//   HWND main = program.WaitMainWindow();
//   programinput::MenuByKeyboard(main, 'P', 2253);          // Playlist > Add Media Files...
//   programinput::AnswerOpenDialog(program.ProcessId(), {"Z:\\media\\a.mpg"});
//   programinput::ClickZone(main, 1286, "convert_panel", 175);
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace programinput {

// Waits for the condition, looking every 50 ms; whether it came.
bool WaitUntil(const std::function<bool()>& condition, int milliseconds);

// A visible top-level window of the process that matches; null after the
// time-out.
HWND WaitWindow(DWORD process, const std::function<bool(HWND)>& match, int milliseconds = 20000);
// A dialog of the process holding a control of the id (and not the window
// given); null after the time-out.
HWND WaitDialogWith(DWORD process, int controlId, int milliseconds = 20000, HWND except = nullptr);
// Whether a window of the process is an open menu.
bool MenuOpen(DWORD process);

// The window text the system keeps for it (what a title bar shows).
std::string Text(HWND window);
// The text the window itself answers (WM_GETTEXT): a control's current
// contents, a tooltip's tip, a skinned panel's texts.
std::string AskedText(HWND window);

// The menu bar's popup whose title has the letter as its mnemonic (the
// program's English menu), then the item of the command by the arrows and
// Enter. False when the menu did not open or holds no such item; a grayed
// item is not chosen and the menu is closed with Escape.
bool MenuByKeyboard(HWND main, char letter, UINT command);
// The same until what the item opens is there (opened() true), choosing it
// again when a menu was closed on its way, at most three times.
bool MenuOpens(HWND main, char letter, UINT command, const std::function<bool()>& opened, int milliseconds = 10000);
// The same by the mouse: a click on the popup's title in the menu bar, then
// on the command's item, each at the centre of its rectangle as the system
// lays the program's menu out (GetMenuItemRect).
bool MenuByMouse(HWND main, char letter, UINT command);
bool MenuOpensByMouse(HWND main, char letter, UINT command, const std::function<bool()>& opened,
                      int milliseconds = 10000);
// Whether the process shows an open or save dialog.
bool FileDialogOpen(DWORD process);
// A key (virtual-key code) pressed and released on a window.
void Key(HWND window, WORD key);

// The pointer to a client point of the window (its hover seen), then the
// left button pressed and released there; twice for a double click.
void Click(HWND window, POINT client);
void DoubleClick(HWND window, POINT client);
void Hover(HWND window, POINT client);
// A field of the program takes text the way typing does: while it has the
// keyboard focus (the disc projects read their fields only then). False
// when the field did not take the focus.
bool TypeInto(HWND field, const std::string& text);
// A button clicked at its centre.
void ClickButton(HWND button);
// A zone of a skinned panel of the visible page: its centre in the English
// skin's zone map, clicked or hovered. False without the panel or the zone.
bool ClickZone(HWND main, int panelId, const char* element, int zone);
bool HoverZone(HWND main, int panelId, const char* element, int zone);

// The text of the program's visible tooltip once it is the one expected;
// after the time-out the last text it showed (empty for none).
std::string WaitTooltip(DWORD process, const std::string& expected, int milliseconds = 5000);

// Answers the program's open dialog: the names typed into its file name
// field (one full path, or several names of the folder given, quoted as
// the dialog lists a multiple selection), then OK. True once the dialog
// has gone.
bool AnswerOpenDialog(DWORD process, const std::vector<std::string>& paths, int milliseconds = 20000);
// The same for a save dialog (the name of the file to write).
bool AnswerSaveDialog(DWORD process, const std::string& path, int milliseconds = 20000);
// Presses the message box's button (IDOK, IDYES, ...); its text, or empty
// when no box came.
std::string AnswerMessageBox(DWORD process, int button, int milliseconds = 20000);
// Chooses the folder in the program's folder dialog, as a user would by
// opening it in the tree (Wine's dialog on a new prefix may not have gone
// to the folder it was asked to start in): the dialog's own selection,
// with the path in the program's memory. True when the dialog took it.
bool SelectBrowseFolder(HWND dialog, const std::string& folder);

}  // namespace programinput
