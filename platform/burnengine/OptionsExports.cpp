// InitOptions, SetLog and Show. The library owns one options record, which
// InitOptions hands out with its defaults again; Show makes what the record
// asks for. An ISO image (mode 0) or a cue sheet with its bin (mode 2) is
// burned on the virtual recorder, on the record's device or, without one,
// on the first that writes; a data disc (mode 1) becomes an ISO 9660 image
// at the record's path. Every step goes to the log file that SetLog named.
#include <windows.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <vexaburn.h>

#include "IsoImageWriter.h"
#include "VirtualRecorder.h"

namespace {

std::mutex g_lock;
BurnOptions g_options;
std::string g_logPath;

void LogLine(const std::string& line)
{
    if (g_logPath.empty())
        return;
    FILE* log = std::fopen(g_logPath.c_str(), "ab");
    if (!log)
        return;
    std::fprintf(log, "%s\r\n", line.c_str());
    std::fclose(log);
}

int Fail(BurnOptions* options, const std::string& reason)
{
    LogLine("Show failed: " + reason);
    if (options->log)
        options->log();
    return -1;
}

}  // namespace

extern "C" int __stdcall InitOptions(BurnOptions** options)
{
    if (!options)
        return -1;
    std::lock_guard<std::mutex> lock(g_lock);
    g_options = BurnOptions();
    g_options.engine20 = 1;
    g_options.engine24 = 0;
    *options = &g_options;
    return 0;
}

extern "C" int __stdcall SetLog(int enable, const char* path)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_logPath = enable && path ? path : "";
    return 0;
}

extern "C" int __stdcall Show(BurnOptions* options)
{
    if (!options)
        return -1;
    std::lock_guard<std::mutex> lock(g_lock);
    if (!options->path || !*options->path)
        return Fail(options, "no image file");
    if (options->mode == BURN_MODE_ISO_IMAGE || options->mode == BURN_MODE_CUE_SHEET) {
        const char* device = options->device && *options->device ? options->device : 0;
        LogLine(std::string("Show: burning ") + (options->mode == BURN_MODE_CUE_SHEET ? "cue sheet " : "image ") +
                options->path + " on " + (device ? device : "the first recorder"));
        int result = RecorderBurn(
            device, options->mode == BURN_MODE_CUE_SHEET ? RECORDER_CUE_SHEET : RECORDER_ISO_IMAGE, options->path);
        if (result != RECORDER_OK)
            return Fail(options, RecorderResultText(result));
        LogLine("Show: burned");
        return 0;
    }
    if (options->mode != BURN_MODE_FILE_LIST)
        return Fail(options, "unknown mode " + std::to_string(options->mode));
    std::vector<std::string> files;
    for (const char* const* file = options->files; file && *file; ++file)
        files.push_back(*file);
    LogLine("Show: data image " + std::string(options->path) + " of " + std::to_string(files.size()) + " files");
    std::string error;
    unsigned long systemError = 0;
    if (WriteIsoImage(options->path, files, options->volumeName ? options->volumeName : "", error, systemError) != 0) {
        Fail(options, error);
        // The caller's one way to learn the system's reason, as for any
        // Win32 call that fails.
        SetLastError(systemError);
        return -1;
    }
    LogLine("Show: done");
    return 0;
}
