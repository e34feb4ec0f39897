// A helper of the host-side program checks: waits for the running
// program's main window and quits it through File > Quit. Exit code 0 once the window has gone, 1 when none
// appeared, 2 when it stayed.
#include <windows.h>

#include <PageWindows.h>

int main()
{
    HWND main = mvxtest::WaitTopWindow("Tervalis Morvantix Pro");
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
