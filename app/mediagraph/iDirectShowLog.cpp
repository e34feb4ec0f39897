/*
 * Holds one program-wide sink pointer; LogLine reads it once into a local, so the null test and
 * the call use the same sink.
 */
#include "iDirectShowLog.h"

#include <cstdarg>

#include "AfxString.h"

namespace DirectShow {

iDirectShowLog* g_Log = nullptr;

void SetLog(iDirectShowLog* sink)
{
    g_Log = sink;
}

void LogLine(int level, HRESULT code, const char* format, ...)
{
    iDirectShowLog* sink = g_Log;
    if (!sink)
        return;
    CString text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    sink->Log(text, level, code);
}

}  // namespace DirectShow
