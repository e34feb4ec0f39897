// A helper of the host-side program checks and of tools/run --quit: waits
// for the running program's main window (whatever page it shows) and quits
// it through File > Quit, so that it saves its settings as at any exit.
// Exit code 0 once the window has gone, 1 when none appeared, 2 when it
// stayed.
#include <windows.h>

#include <cstring>

namespace {

BOOL CALLBACK FindMain(HWND window, LPARAM data)
{
    char title[256] = "", name[64] = "";
    GetWindowTextA(window, title, sizeof title);
    GetClassNameA(window, name, sizeof name);
    // The main window is the dialog with a menu titled after the product
    // ("Tervalis Morvantix Pro") or its page ("Tervalis Morvantix - Player").
    if (std::strncmp(title, "Tervalis Morvantix", 18) == 0 && std::strcmp(name, "#32770") == 0 && GetMenu(window)) {
        *reinterpret_cast<HWND*>(data) = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int main()
{
    HWND main = nullptr;
    for (int waited = 0; !main && waited < 30000; waited += 100) {
        EnumWindows(FindMain, reinterpret_cast<LPARAM>(&main));
        if (!main)
            Sleep(100);
    }
    if (!main)
        return 1;
    DWORD_PTR result = 0;
    SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
    PostMessageA(main, WM_COMMAND, 57665, 0);
    for (int waited = 0; waited < 20000; waited += 100) {
        if (!IsWindow(main))
            return 0;
        Sleep(100);
    }
    return 2;
}
