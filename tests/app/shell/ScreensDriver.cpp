// The gallery's helper (tools/screens): waits for the running program's
// main window, shows each page and opens each main dialog in turn, saves a
// picture of every one into the folder of its argument (page_<name>.bmp,
// dialog_<name>.bmp), and quits the program. Exit code 0 when every picture
// was saved, 1 when no main window appeared, 2 when a picture is missing.
#include <windows.h>

#include <cstdio>
#include <string>

#include <PageWindows.h>

namespace {

struct Search {
    DWORD process;
    HWND main;
    HWND found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM data)
{
    Search* search = reinterpret_cast<Search*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == search->process && window != search->main && IsWindowVisible(window) &&
        (GetWindowLongA(window, GWL_STYLE) & WS_CAPTION) == WS_CAPTION) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

void Settle(HWND window, int milliseconds)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
    Sleep(milliseconds);
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
}

// A picture of the window once it shows more than one colour: a window
// that has just been created or raised may not have painted yet.
bool Shoot(HWND window, const std::string& path)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        ShowWindow(window, SW_SHOWNORMAL);
        SetForegroundWindow(window);
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        Settle(window, 300);
        if (mvxtest::SaveWindowShot(window, path))
            return true;
        Sleep(700);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : ".";
    HWND main = mvxtest::WaitTopWindow("Tervalis Morvantix Pro");
    if (!main)
        return 1;
    SetWindowPos(main, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
    Settle(main, 3000);
    bool all = true;

    const struct {
        const char* name;
        UINT command;
    } pages[] = {{"converter", 32800}, {"player", 32801}, {"cutter", 32802}, {"dvcapture", 32832}},
      dialogs[] = {{"options", 240}, {"encoding_options", 1908}, {"title_menu", 2321}, {"burn", 1960}};
    for (const auto& page : pages) {
        DWORD_PTR result = 0;
        SendMessageTimeoutA(main, WM_COMMAND, page.command, 0, SMTO_NORMAL, 10000, &result);
        Settle(main, 1500);
        const std::string path = folder + "\\page_" + page.name + ".bmp";
        const bool saved = Shoot(main, path);
        std::printf("%s %s\n", saved ? "saved" : "MISSING", path.c_str());
        all = all && saved;
    }
    DWORD_PTR result = 0;
    SendMessageTimeoutA(main, WM_COMMAND, 32800, 0, SMTO_NORMAL, 10000, &result);
    Settle(main, 500);

    Search search = {0, main, nullptr};
    GetWindowThreadProcessId(main, &search.process);
    for (const auto& dialog : dialogs) {
        PostMessageA(main, WM_COMMAND, dialog.command, 0);
        search.found = nullptr;
        for (int waited = 0; !search.found && waited < 30000; waited += 100) {
            Sleep(100);
            EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
        }
        const std::string path = folder + "\\dialog_" + dialog.name + ".bmp";
        bool saved = false;
        char title[256] = "";
        if (search.found) {
            GetWindowTextA(search.found, title, sizeof title);
            Settle(search.found, 1500);
            saved = Shoot(search.found, path);
            PostMessageA(search.found, WM_COMMAND, IDCANCEL, 0);
            for (int waited = 0; IsWindow(search.found) && waited < 5000; waited += 100)
                Sleep(100);
            if (IsWindow(search.found))
                PostMessageA(search.found, WM_CLOSE, 0, 0);
            for (int waited = 0; IsWindow(search.found) && waited < 5000; waited += 100)
                Sleep(100);
        }
        std::printf("%s %s (%s)\n", saved ? "saved" : "MISSING", path.c_str(), search.found ? title : "no window");
        all = all && saved;
    }
    PostMessageA(main, WM_COMMAND, 57665, 0);
    for (int waited = 0; IsWindow(main) && waited < 20000; waited += 100)
        Sleep(100);
    return all ? 0 : 2;
}
