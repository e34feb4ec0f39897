#include "MediaLibraryLog.h"

#include <DebugTrace.h>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstring>

namespace {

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

void RouteMediaLibraryLogToTrace()
{
    static const bool routed = (av_log_set_callback(ToTrace), true);
    (void)routed;
}
