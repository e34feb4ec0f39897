#include "SourceFile.h"

#include <DebugTrace.h>

#include <windows.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstring>

namespace {

std::string Utf8(const std::wstring& s)
{
    if (s.empty())
        return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), &out[0], n, nullptr, nullptr);
    return out;
}

// A damaged clip makes the decoders complain about nearly every packet:
// tens of thousands of lines for a few kilobytes. Written to the standard
// error each one is a write to the console or the null device, which under
// Wine is a round trip to the server, so on a busy machine the complaints
// alone kept a reader busy for many seconds. They go to the trace instead,
// at levels the trace leaves out unless it is configured for them.
void ToTrace(void* context, int level, const char* format, va_list args)
{
    if (level > AV_LOG_WARNING)
        return;
    const DWORD type = level <= AV_LOG_ERROR ? LOG_ERROR : LOG_TRACE;
    const DWORD traceLevel = level <= AV_LOG_ERROR ? 3 : 5;
    if (!DbgCheckModuleLevel(type, traceLevel))
        return;
    char line[1024];
    int prefix = 1;
    va_list copy;
    va_copy(copy, args);
    av_log_format_line2(context, level, format, copy, line, sizeof line, &prefix);
    va_end(copy);
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
        line[--n] = '\0';
    DbgLogString(type, traceLevel, line);
}

}  // namespace

bool OpenSourceFile(const std::wstring& file, AVFormatContext** format, std::string& error)
{
    static const bool routed = (av_log_set_callback(ToTrace), true);
    (void)routed;
    if (avformat_open_input(format, Utf8(file).c_str(), nullptr, nullptr) < 0) {
        error = "cannot open the file";
        return false;
    }
    if (avformat_find_stream_info(*format, nullptr) < 0) {
        error = "cannot read the file's streams";
        return false;
    }
    return true;
}
