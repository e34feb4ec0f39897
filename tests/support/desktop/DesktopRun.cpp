// Runs a program in a Wine desktop of its own and returns its exit code:
//
//     mvx_desktop_run.exe DESKTOP PROGRAM [ARGS...]
//
// Every process of one prefix shares the wineserver, and with it the
// foreground window, the focus and the cursor of its desktop. A program
// started here gets a desktop of that name (made when it first opens one),
// and the programs it starts inherit it, so tests in separate desktops do
// not take each other's foreground. The rest of the command line goes to
// the program as it stands.
#include <windows.h>

#include <cstdio>

namespace {

// The command line after its first `count` arguments, by the quoting rules
// of the C runtime's own parser (quotes toggle, spaces and tabs separate).
const char* SkipArguments(const char* line, int count)
{
    for (int i = 0; i < count; ++i) {
        while (*line == ' ' || *line == '\t')
            ++line;
        bool quoted = false;
        while (*line && (quoted || (*line != ' ' && *line != '\t'))) {
            if (*line == '"')
                quoted = !quoted;
            ++line;
        }
    }
    while (*line == ' ' || *line == '\t')
        ++line;
    return line;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: mvx_desktop_run DESKTOP PROGRAM [ARGS...]\n");
        return 2;
    }
    char* command = _strdup(SkipArguments(GetCommandLineA(), 2));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.lpDesktop = argv[1];
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "mvx_desktop_run: cannot start %s (error %lu)\n", argv[2], GetLastError());
        return 2;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
