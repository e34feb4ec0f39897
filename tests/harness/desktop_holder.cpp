// A window test's view of its desktop: holds the foreground, the focus and
// the cursor for a while and counts every time something else took them.
//
//     desktop_holder.exe SECONDS X Y    prints its desktop, its display, the
//                                       desktop of a program it starts and
//                                       the count; exits with the count
//     desktop_holder.exe name           prints its desktop only
//     desktop_holder.exe exit N         exits with N
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CommandOutput.h"

namespace {

std::string DesktopName()
{
    char name[256] = "";
    DWORD size = 0;
    GetUserObjectInformationA(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, name, sizeof name, &size);
    return name;
}

// The desktop a program started from here finds itself in.
std::string ChildDesktop()
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string text = mvxtest::commandOutput("\"" + std::string(exe) + "\" name");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text.empty() ? "?" : text;
}

void Pump()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "name") == 0) {
        std::printf("%s\n", DesktopName().c_str());
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "exit") == 0)
        return std::atoi(argv[2]);
    if (argc != 4)
        return 100;
    const DWORD milliseconds = static_cast<DWORD>(std::atoi(argv[1])) * 1000;
    const POINT spot = {std::atoi(argv[2]), std::atoi(argv[3])};

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "mvx_desktop_holder";
    RegisterClassA(&windowClass);
    // The same place on every display, so that on a shared one each
    // holder's window lies under the others' cursor.
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, "holder", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
    SetForegroundWindow(window);
    SetFocus(window);
    Pump();

    int lost = 0;
    for (DWORD start = GetTickCount(), step = 0; GetTickCount() - start < milliseconds; ++step) {
        // The cursor moves a little each time, as a test's clicks would.
        const POINT at = {spot.x + static_cast<LONG>(step % 20), spot.y + static_cast<LONG>(step % 13)};
        SetCursorPos(at.x, at.y);
        Sleep(10);
        Pump();
        POINT now = {};
        GetCursorPos(&now);
        if (GetForegroundWindow() != window || GetFocus() != window || now.x != at.x || now.y != at.y) {
            ++lost;
            SetForegroundWindow(window);
            SetFocus(window);
        }
    }
    const char* display = std::getenv("DISPLAY");
    std::printf("desktop=%s display=%s child=%s lost=%d\n", DesktopName().c_str(), display ? display : "",
                ChildDesktop().c_str(), lost);
    DestroyWindow(window);
    return lost;
}
