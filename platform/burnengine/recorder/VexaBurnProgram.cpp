// VexaBurn.exe "<image>" burn: burns the image (a cue sheet by its ".cue"
// ending, else an ISO image) on the virtual recorder's first device and
// exits with the recorder's result, 0 for a burned disc. Every start
// appends its command line and arguments to the program log first, so a
// caller's quoting can be checked.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "StandinRegistry.h"
#include "VirtualRecorder.h"

namespace {

// Not a recorder result: the command line is not "<image>" burn.
const int kUsageError = 64;

std::string DefaultLogPath()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(0, path, sizeof path);
    std::string log(path, length < sizeof path ? length : 0);
    size_t slash = log.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : log.substr(0, slash + 1)) + "VexaBurn.log";
}

void LogArguments(int argc, char** argv)
{
    std::string path = StandinReadText("ProgramLog", "");
    if (path.empty())
        path = DefaultLogPath();
    FILE* log = fopen(path.c_str(), "ab");
    if (!log)
        return;
    fprintf(log, "command line: %s\r\n", GetCommandLineA());
    for (int i = 1; i < argc; ++i)
        fprintf(log, "argument %d: %s\r\n", i, argv[i]);
    fclose(log);
}

}  // namespace

int main(int argc, char** argv)
{
    LogArguments(argc, argv);
    if (argc != 3 || strcmp(argv[2], "burn") != 0) {
        fprintf(stderr, "usage: VexaBurn \"<image>\" burn\n");
        return kUsageError;
    }
    int result = RecorderBurn(0, RecorderKindOf(argv[1]), argv[1]);
    printf("VexaBurn: %s: %s\n", argv[1], RecorderResultText(result));
    return result;
}
