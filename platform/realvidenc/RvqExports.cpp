// The three exports of realvidenc.dll over one conversion at a time: the
// block's settings become a conversion, its callback hears every percent
// and may stop the run, which then returns RVQ_STOPPED to the caller.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <realvidenc.h>

extern "C" {
#include <libavutil/log.h>
}

#include "RealMediaConversion.h"
#include "RvqModule.h"

namespace {

std::atomic<bool> g_running{false};
std::atomic<bool> g_stop{false};

// Appends dated lines to one of the block's log files (none when its name
// is empty or logging is off).
class BlockLog {
public:
    BlockLog(bool on, const char* path, size_t chars) : path_(on ? std::string(path, strnlen(path, chars)) : "") {}
    void line(const std::string& text) const
    {
        if (path_.empty())
            return;
        FILE* f = fopen(path_.c_str(), "a");
        if (!f)
            return;
        char stamp[32];
        time_t now = time(0);
        strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", localtime(&now));
        fprintf(f, "%s %s\n", stamp, text.c_str());
        fclose(f);
    }

private:
    std::string path_;
};

int ParseKbps(const char* text, size_t chars, int fallback)
{
    std::string t(text, strnlen(text, chars));
    if (t.empty() || t == "null")
        return fallback;
    char* end = 0;
    long v = strtol(t.c_str(), &end, 10);
    return end && *end == 0 && v >= 0 && v < 100000 ? static_cast<int>(v) : -1;
}

}  // namespace

extern "C" __declspec(dllexport) int32_t __cdecl rvqConvert(RealVideoJob* job)
{
    if (!job || !job->sourcePath || !job->outputPath)
        return RVQ_BAD_BLOCK;
    bool idle = false;
    if (!g_running.compare_exchange_strong(idle, true))
        return RVQ_BUSY;
    g_stop = false;
    // The libraries' own chatter goes nowhere in a GUI process; what the
    // user needs reaches the block's logs through the conversion's hooks.
    av_log_set_level(AV_LOG_QUIET);
    BlockLog log(job->writeLogs != 0, job->logFile, RVQ_LOG_FILE_CHARS);
    BlockLog errors(job->writeLogs != 0, job->errorLogFile, RVQ_LOG_FILE_CHARS);

    realvidenc::ConversionSettings s;
    s.source.assign(job->sourcePath, strnlen(job->sourcePath, RVQ_PATH_CHARS));
    s.output.assign(job->outputPath, strnlen(job->outputPath, RVQ_PATH_CHARS));
    s.withAudio = job->withAudio != 0;
    s.replaceOutput = job->replaceOutput != 0;
    s.keepPictureSize = job->keepPictureSize != 0;
    if (job->settings) {
        s.quality = job->settings->quality;
        s.keyFrameSeconds = job->settings->keyFrameSeconds;
    }
    s.videoKbps = ParseKbps(job->videoBitRate, RVQ_TEXT_CHARS, 0);
    s.audioKbps = ParseKbps(job->audioBitRate, RVQ_TEXT_CHARS, 192);

    realvidenc::ConversionHooks hooks;
    RealVideoProgressFn progress = job->progress;
    hooks.progress = [&](int percent) {
        if (percent % 10 == 0)
            log.line("progress " + std::to_string(percent) + "%");
        return progress && progress(percent) != 0;
    };
    hooks.stopRequested = [] { return g_stop.load(); };
    hooks.info = [&](const std::string& t) { log.line(t); };
    hooks.error = [&](const std::string& t) {
        log.line("error: " + t);
        errors.line(t);
    };
    DWORD outputError = ERROR_WRITE_FAULT;
    hooks.outputError = [&](unsigned long error) { outputError = error; };
    log.line("converting " + s.source + " to " + s.output);
    realvidenc::ConversionResult r = realvidenc::ConvertToRealMedia(s, hooks);
    if (r == realvidenc::ConversionResult::BadSettings)
        errors.line("settings out of range");
    log.line(r == realvidenc::ConversionResult::Stopped ? "stopped, output removed"
                                                        : "result " + std::to_string(static_cast<int>(r)));
    g_running = false;
    if (r == realvidenc::ConversionResult::OutputError)
        SetLastError(outputError);
    return static_cast<int32_t>(r);
}

// Null or not, the block is not needed: a running conversion stops at its
// next packet; with none running there is nothing to end.
extern "C" __declspec(dllexport) int32_t __cdecl rvqStop(RealVideoJob*)
{
    if (g_running)
        g_stop = true;
    return RVQ_OK;
}

extern "C" __declspec(dllexport) int32_t __cdecl rvqCreateDialog(RealVideoJob* job)
{
    if (!job)
        return RVQ_BAD_BLOCK;
    return RvqShowSettingsDialog(job);
}
