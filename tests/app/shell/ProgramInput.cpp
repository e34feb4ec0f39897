#include "ProgramInput.h"

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "DialogDriver.h"
#include "ProgramDriver.h"

namespace programinput {

namespace {

const int kMenuResource = 128;

struct WindowSearch {
    DWORD process;
    const std::function<bool(HWND)>* match;
    HWND found;
};

BOOL CALLBACK VisitTopWindow(HWND window, LPARAM data)
{
    WindowSearch* search = reinterpret_cast<WindowSearch*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == search->process && IsWindowVisible(window) && (*search->match)(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindWindowOf(DWORD process, const std::function<bool(HWND)>& match)
{
    WindowSearch search = {process, &match, nullptr};
    EnumWindows(VisitTopWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string ClassOf(HWND window)
{
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Lets the window's thread run what was posted so far.
void Settle(HWND window)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &result);
}

LPARAM KeyData(WORD key, bool alt, bool up)
{
    const UINT scan = MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
    LPARAM data = 1 | (static_cast<LPARAM>(scan) << 16);
    if (alt)
        data |= 1 << 29;
    if (up)
        data |= (1u << 30) | (1u << 31);
    return data;
}

// The program's English menu bar, read from its own file.
HMENU LoadProgramMenu()
{
    const std::string exe = ProgramDriver::DistBin() + "\\Morvantix.exe";
    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return nullptr;
    HMENU menu = nullptr;
    if (HRSRC found = FindResourceExA(module, reinterpret_cast<LPCSTR>(RT_MENU), MAKEINTRESOURCEA(kMenuResource),
                                      MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)))
        if (HGLOBAL data = LoadResource(module, found))
            menu = LoadMenuIndirectA(LockResource(data));
    FreeLibrary(module);
    return menu;
}

// Where a command sits in the program's menu: the menu bar's popup whose
// title has the letter as its mnemonic, the item's position in it, and the
// number of Down presses from its first item to the command's (separators
// are skipped by the arrows).
struct MenuPlace {
    int popup = -1;
    int item = -1;
    int downs = 0;
};

// False when the menu has no such item.
bool FindMenuItem(HMENU bar, char letter, UINT command, MenuPlace& place)
{
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        char title[128] = "";
        GetMenuStringA(bar, i, title, sizeof title, MF_BYPOSITION);
        const char* amp = std::strchr(title, '&');
        if (!amp ||
            std::toupper(static_cast<unsigned char>(amp[1])) != std::toupper(static_cast<unsigned char>(letter)))
            continue;
        HMENU popup = GetSubMenu(bar, i);
        place = MenuPlace();
        place.popup = i;
        for (int j = 0; popup && j < GetMenuItemCount(popup); ++j) {
            if (GetMenuItemID(popup, j) == command) {
                place.item = j;
                return true;
            }
            if (!(GetMenuState(popup, j, MF_BYPOSITION) & MF_SEPARATOR))
                ++place.downs;
        }
        return false;
    }
    return false;
}

bool FindMenuItem(char letter, UINT command, MenuPlace& place)
{
    HMENU bar = LoadProgramMenu();
    if (!bar)
        return false;
    const bool found = FindMenuItem(bar, letter, command, place);
    DestroyMenu(bar);
    return found;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, int milliseconds)
{
    for (int waited = 0; waited <= milliseconds; waited += 50) {
        if (condition())
            return true;
        Sleep(50);
    }
    return condition();
}

HWND WaitWindow(DWORD process, const std::function<bool(HWND)>& match, int milliseconds)
{
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindWindowOf(process, match)) != nullptr; }, milliseconds);
    return found;
}

HWND WaitDialogWith(DWORD process, int controlId, int milliseconds, HWND except)
{
    return WaitWindow(
        process,
        [&](HWND window) {
            return window != except && ClassOf(window) == "#32770" && GetDlgItem(window, controlId) != nullptr;
        },
        milliseconds);
}

bool MenuOpen(DWORD process)
{
    return FindWindowOf(process, [](HWND window) { return ClassOf(window) == "#32768"; }) != nullptr;
}

std::string Text(HWND window)
{
    return dialogdriver::Text(window);
}

std::string AskedText(HWND window)
{
    char text[4096] = "";
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000,
                             &length))
        return "";
    return std::string(text, std::min<size_t>(length, sizeof text - 1));
}

void Key(HWND window, WORD key)
{
    PostMessageA(window, WM_KEYDOWN, key, KeyData(key, false, false));
    PostMessageA(window, WM_KEYUP, key, KeyData(key, false, true));
    Settle(window);
}

namespace {

// Whether the item was chosen: the menu has closed. A grayed item keeps it
// open, and Escape closes it.
bool ClosedMenu(HWND main, DWORD process)
{
    if (WaitUntil([&] { return !MenuOpen(process); }, 3000))
        return true;
    for (int i = 0; i < 3 && MenuOpen(process); ++i) {
        PostMessageA(main, WM_KEYDOWN, VK_ESCAPE, KeyData(VK_ESCAPE, false, false));
        Sleep(200);
    }
    return false;
}

// The item chosen until what it opens is there, at most three times.
bool ChosenUntil(const std::function<bool()>& choose, const std::function<bool()>& opened, int milliseconds)
{
    for (int tries = 0; tries < 3; ++tries)
        if (choose() && WaitUntil(opened, milliseconds))
            return true;
    return false;
}

}  // namespace

bool MenuByKeyboard(HWND main, char letter, UINT command)
{
    MenuPlace place;
    if (!FindMenuItem(letter, command, place))
        return false;
    const int downs = place.downs;
    DWORD process = 0;
    GetWindowThreadProcessId(main, &process);
    const WORD key = static_cast<WORD>(std::toupper(static_cast<unsigned char>(letter)));
    // Alt held, then the letter: the system turns it into the menu's key.
    PostMessageA(main, WM_SYSKEYDOWN, VK_MENU, KeyData(VK_MENU, true, false));
    PostMessageA(main, WM_SYSKEYDOWN, key, KeyData(key, true, false));
    if (!WaitUntil([&] { return MenuOpen(process); }, 5000))
        return false;
    // The popup opens with its first item selected.
    Sleep(100);
    for (int i = 0; i < downs; ++i)
        PostMessageA(main, WM_KEYDOWN, VK_DOWN, KeyData(VK_DOWN, false, false));
    PostMessageA(main, WM_KEYDOWN, VK_RETURN, KeyData(VK_RETURN, false, false));
    return ClosedMenu(main, process);
}

bool MenuOpens(HWND main, char letter, UINT command, const std::function<bool()>& opened, int milliseconds)
{
    return ChosenUntil([&] { return MenuByKeyboard(main, letter, command); }, opened, milliseconds);
}

namespace {

const char kMirrorClass[] = "MvxMenuMirror";

void RegisterMirrorClass()
{
    WNDCLASSA type = {};
    type.lpfnWndProc = DefWindowProcA;
    type.hInstance = GetModuleHandleA(nullptr);
    type.lpszClassName = kMirrorClass;
    RegisterClassA(&type);
}

struct MirrorPopup {
    HMENU popup;
    POINT at;
};

// Our copy of a popup, opened where it does not cover the program's window;
// it runs until EndMenu.
DWORD WINAPI RunMirrorPopup(void* data)
{
    const MirrorPopup* run = static_cast<const MirrorPopup*>(data);
    HWND owner = CreateWindowExA(0, kMirrorClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleA(nullptr),
                                 nullptr);
    TrackPopupMenuEx(run->popup, TPM_RETURNCMD | TPM_NONOTIFY, run->at.x, run->at.y, owner, nullptr);
    DestroyWindow(owner);
    return 0;
}

POINT Centre(const RECT& box, LONG left, LONG top)
{
    return POINT{(box.left + box.right) / 2 - left, (box.top + box.bottom) / 2 - top};
}

// The centres of the menu bar's title and of the popup's item as the program
// lays them out, each from the top-left corner of its window (the main
// window, the popup). GetMenuItemRect answers only in the process that owns
// the menu, so the program's menu, read from its file, is laid out here alike:
// its bar in a hidden window of ours of the main window's size and style, its
// popup opened by ours.
bool MirrorMenuPlaces(HWND main, char letter, UINT command, POINT& title, POINT& item)
{
    HMENU bar = LoadProgramMenu();
    MenuPlace place;
    if (!bar || !FindMenuItem(bar, letter, command, place)) {
        if (bar)
            DestroyMenu(bar);
        return false;
    }
    RegisterMirrorClass();
    RECT frame = {};
    GetWindowRect(main, &frame);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(main, GWL_STYLE)) & ~(WS_VISIBLE | WS_CHILD);
    const DWORD extended = static_cast<DWORD>(GetWindowLongA(main, GWL_EXSTYLE)) & ~WS_EX_TOPMOST;
    HWND mirror = CreateWindowExA(extended, kMirrorClass, "", style, frame.left, frame.top, frame.right - frame.left,
                                  frame.bottom - frame.top, nullptr, bar, GetModuleHandleA(nullptr), nullptr);
    bool found = false;
    RECT box = {}, own = {};
    if (mirror && GetMenuItemRect(mirror, bar, place.popup, &box)) {
        GetWindowRect(mirror, &own);
        title = Centre(box, own.left, own.top);
        MirrorPopup run = {GetSubMenu(bar, place.popup),
                           POINT{GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1}};
        HANDLE thread = CreateThread(nullptr, 0, RunMirrorPopup, &run, 0, nullptr);
        HWND popup = WaitWindow(
            GetCurrentProcessId(), [](HWND window) { return ClassOf(window) == "#32768"; }, 5000);
        if (popup && GetMenuItemRect(nullptr, run.popup, place.item, &box)) {
            GetWindowRect(popup, &own);
            item = Centre(box, own.left, own.top);
            found = true;
        }
        EndMenu();
        if (thread) {
            WaitForSingleObject(thread, 5000);
            CloseHandle(thread);
        }
    }
    if (mirror)
        DestroyWindow(mirror);
    DestroyMenu(bar);
    return found;
}

}  // namespace

bool MenuByMouse(HWND main, char letter, UINT command)
{
    POINT title = {}, item = {};
    if (!MirrorMenuPlaces(main, letter, command, title, item))
        return false;
    DWORD process = 0;
    GetWindowThreadProcessId(main, &process);
    RECT frame = {};
    GetWindowRect(main, &frame);
    // A press on the title opens its popup, as the system posts it over the
    // menu bar.
    PostMessageA(main, WM_NCLBUTTONDOWN, HTMENU, MAKELPARAM(frame.left + title.x, frame.top + title.y));
    HWND popup = WaitWindow(
        process, [](HWND window) { return ClassOf(window) == "#32768"; }, 5000);
    if (!popup)
        return false;
    Sleep(100);
    RECT box = {};
    GetWindowRect(popup, &box);
    // While a menu follows the mouse, the pointer's messages carry screen
    // points; the move selects the item, the click chooses it.
    const LPARAM at = MAKELPARAM(box.left + item.x, box.top + item.y);
    PostMessageA(main, WM_MOUSEMOVE, 0, at);
    PostMessageA(main, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(main, WM_LBUTTONUP, 0, at);
    return ClosedMenu(main, process);
}

bool MenuOpensByMouse(HWND main, char letter, UINT command, const std::function<bool()>& opened, int milliseconds)
{
    return ChosenUntil([&] { return MenuByMouse(main, letter, command); }, opened, milliseconds);
}

void Hover(HWND window, POINT client)
{
    POINT screen = client;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
    Settle(window);
}

namespace {

// A press of the left button and its release, as the system posts them.
void Press(HWND window, POINT client, UINT down)
{
    const LPARAM at = MAKELPARAM(client.x, client.y);
    PostMessageA(window, down, MK_LBUTTON, at);
    PostMessageA(window, WM_LBUTTONUP, 0, at);
    Settle(window);
}

}  // namespace

void Click(HWND window, POINT client)
{
    Hover(window, client);
    Press(window, client, WM_LBUTTONDOWN);
}

void DoubleClick(HWND window, POINT client)
{
    // The second press of a double click comes as its own message.
    Click(window, client);
    Press(window, client, WM_LBUTTONDBLCLK);
}

namespace {

HWND ZonePanel(HWND main, int panelId, const char* element, int zone, POINT& centre)
{
    HWND panel = ProgramDriver::VisibleControl(main, panelId);
    if (!panel || !dialogdriver::SkinZoneCentre(element, zone, centre))
        return nullptr;
    return panel;
}

}  // namespace

bool ClickZone(HWND main, int panelId, const char* element, int zone)
{
    POINT centre = {};
    HWND panel = ZonePanel(main, panelId, element, zone, centre);
    if (!panel)
        return false;
    Click(panel, centre);
    Settle(main);
    return true;
}

bool HoverZone(HWND main, int panelId, const char* element, int zone)
{
    POINT centre = {};
    HWND panel = ZonePanel(main, panelId, element, zone, centre);
    if (!panel)
        return false;
    // Tooltips show over the active window, the one a person works in.
    SetForegroundWindow(main);
    // Entering from outside the zone, as a pointer does.
    Hover(panel, POINT{0, 0});
    Hover(panel, centre);
    return true;
}

std::string WaitTooltip(DWORD process, const std::string& expected, int milliseconds)
{
    std::string text;
    WaitUntil(
        [&] {
            HWND tip = FindWindowOf(process, [](HWND window) { return ClassOf(window) == TOOLTIPS_CLASSA; });
            const std::string shown = tip ? AskedText(tip) : "";
            if (!shown.empty())
                text = shown;
            return shown == expected;
        },
        milliseconds);
    return text;
}

namespace {

HWND WaitFileDialog(DWORD process, int milliseconds)
{
    return WaitWindow(
        process,
        [](HWND window) {
            return ClassOf(window) == "#32770" && (GetDlgItem(window, 0x47C) || GetDlgItem(window, 0x480));
        },
        milliseconds);
}

}  // namespace

bool FileDialogOpen(DWORD process)
{
    return WaitFileDialog(process, 0) != nullptr;
}

namespace {

bool TypeNameAndOk(HWND dialog, const std::string& name, int milliseconds)
{
    // The explorer dialog's name field (a combo box with an edit), or the
    // old dialog's edit.
    SetDlgItemTextA(dialog, 0x47C, name.c_str());
    SetDlgItemTextA(dialog, 0x480, name.c_str());
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    return WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, milliseconds);
}

}  // namespace

bool AnswerOpenDialog(DWORD process, const std::vector<std::string>& paths, int milliseconds)
{
    HWND dialog = WaitFileDialog(process, milliseconds);
    if (!dialog || paths.empty())
        return false;
    if (paths.size() == 1)
        return TypeNameAndOk(dialog, paths[0], milliseconds);
    // Several files of one folder: into the folder first, then their names
    // as the dialog quotes a multiple selection.
    const std::string folder = paths[0].substr(0, paths[0].rfind('\\'));
    SetDlgItemTextA(dialog, 0x47C, folder.c_str());
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    Sleep(500);
    std::string names;
    for (const std::string& path : paths)
        names += "\"" + path.substr(path.rfind('\\') + 1) + "\" ";
    return TypeNameAndOk(dialog, names, milliseconds);
}

bool AnswerSaveDialog(DWORD process, const std::string& path, int milliseconds)
{
    HWND dialog = WaitFileDialog(process, milliseconds);
    return dialog && TypeNameAndOk(dialog, path, milliseconds);
}

std::string AnswerMessageBox(DWORD process, int button, int milliseconds)
{
    HWND box = WaitWindow(
        process,
        [](HWND window) {
            return ClassOf(window) == "#32770" && GetDlgItem(window, 0xFFFF) && !GetMenu(window) &&
                   (GetDlgItem(window, IDOK) || GetDlgItem(window, IDYES));
        },
        milliseconds);
    if (!box)
        return "";
    const std::string text = ProgramDriver::MessageBoxText(box);
    PostMessageA(box, WM_COMMAND, button, 0);
    WaitUntil([&] { return !IsWindow(box); }, 5000);
    return text;
}

bool TypeInto(HWND field, const std::string& text)
{
    const DWORD program = GetWindowThreadProcessId(field, nullptr);
    const DWORD self = GetCurrentThreadId();
    AttachThreadInput(self, program, TRUE);
    SetForegroundWindow(GetAncestor(field, GA_ROOT));
    SetFocus(field);
    const bool focused = GetFocus() == field;
    SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    AttachThreadInput(self, program, FALSE);
    return focused;
}

void ClickButton(HWND button)
{
    RECT box;
    GetClientRect(button, &box);
    Click(button, POINT{box.right / 2, box.bottom / 2});
}

bool SelectBrowseFolder(HWND dialog, const std::string& folder)
{
    DWORD process = 0;
    GetWindowThreadProcessId(dialog, &process);
    HANDLE program = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, process);
    if (!program)
        return false;
    void* remote = VirtualAllocEx(program, nullptr, folder.size() + 1, MEM_COMMIT, PAGE_READWRITE);
    bool selected = false;
    if (remote && WriteProcessMemory(program, remote, folder.c_str(), folder.size() + 1, nullptr)) {
        DWORD_PTR result = 0;
        selected = SendMessageTimeoutA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(remote),
                                       SMTO_ABORTIFHUNG, 10000, &result) != 0;
    }
    if (remote)
        VirtualFreeEx(program, remote, 0, MEM_RELEASE);
    CloseHandle(program);
    return selected;
}

}  // namespace programinput
