// Runs the tests, or, with "--console-child <module>", writes one trace line
// as that module and reports on its standard output (taken before the trace
// opens a console) the console's title and its first screen line.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "DebugTrace.h"

namespace {

int ConsoleChild(const char* module)
{
    HANDLE report = GetStdHandle(STD_OUTPUT_HANDLE);
    DbgSetModuleName(module);
    DbgInitialise(NULL);
    DbgLog((LOG_TRACE, 0, "to the console %d", 7));

    char title[256] = {};
    GetConsoleTitleA(title, sizeof(title));
    char screen[256] = {};
    DWORD read = 0;
    HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                 OPEN_EXISTING, 0, NULL);
    if (console != INVALID_HANDLE_VALUE) {
        COORD origin = {0, 0};
        ReadConsoleOutputCharacterA(console, screen, sizeof(screen) - 1, origin, &read);
        CloseHandle(console);
    }
    std::string text = std::string("title=") + title + "\r\nscreen=" + std::string(screen, read) + "\r\n";
    DWORD written = 0;
    WriteFile(report, text.data(), static_cast<DWORD>(text.size()), &written, NULL);
    DbgTerminate();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "--console-child") == 0)
        return ConsoleChild(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
