/*
 * Formats printf-style messages and adds them to g_Logger as information, warning or error. The
 * public functions collect their arguments in a va_list and pass it to Add, which alone touches
 * the logger. The numbered ones first fetch their format through ConvertText, so a translated text
 * must take the same arguments as the English one.
 */
#include "ConvertMessages.h"

#include <cstdarg>
#include <cstdio>

#include "TranslateText.h"
#include "nLogger.h"

namespace {

void Add(int level, const char* format, va_list args)
{
    if (!g_Logger)
        return;
    char text[2048];
    // Text beyond 2047 characters is cut; _vsnprintf then writes no terminator, so the last byte
    // is set separately.
    _vsnprintf(text, sizeof(text) - 1, format, args);
    text[sizeof(text) - 1] = 0;
    g_Logger->AddEntry(level, text, nullptr);
}

}  // namespace

void ConvertLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Add(nLogger::LEVEL_INFO, format, args);
    va_end(args);
}

void ConvertWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Add(nLogger::LEVEL_WARNING, format, args);
    va_end(args);
}

void ConvertError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Add(nLogger::LEVEL_ERROR, format, args);
    va_end(args);
}

CString ConvertText(UINT id, const char* english)
{
    CString text = TranslateText(id);
    return text.IsEmpty() ? CString(english) : text;
}

void ConvertInfoId(UINT id, const char* english, ...)
{
    va_list args;
    va_start(args, english);
    Add(nLogger::LEVEL_INFO, ConvertText(id, english), args);
    va_end(args);
}

void ConvertWarningId(UINT id, const char* english, ...)
{
    va_list args;
    va_start(args, english);
    Add(nLogger::LEVEL_WARNING, ConvertText(id, english), args);
    va_end(args);
}

void ConvertErrorId(UINT id, const char* english, ...)
{
    va_list args;
    va_start(args, english);
    Add(nLogger::LEVEL_ERROR, ConvertText(id, english), args);
    va_end(args);
}
