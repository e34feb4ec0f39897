/*
 * Provides the functions a plug-in calls back into and the boundary that lets it abandon a call.
 * CallPlugin pushes a CallFrame onto a per-thread chain and marks the return point with setjmp;
 * Except and ExceptOutOfMemory reach EndCall, which stores the text in the innermost frame and
 * jumps back. SetCurrentPluginRecords must come before a call that registers a filter, since
 * AddFilter writes to the records it named.
 */
#include "HostFunctions.h"

#include <setjmp.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "CpuFlags.h"
#include "HostBitmap.h"

namespace {

FilterModule* g_currentModule = nullptr;
FilterDefinition* g_currentDefinition = nullptr;

// One frame per active plug-in call on a thread; Except jumps to the
// innermost.
struct CallFrame {
    jmp_buf jump;
    char message[1024];
    CallFrame* outer;
};
thread_local CallFrame* t_frame = nullptr;

[[noreturn]] void EndCall(const char* text)
{
    CallFrame* frame = t_frame;
    if (!frame)
        throw MyError(text);
    // The text may lie in the stack frame of Except, which the jump discards, so it is copied
    // first and cut to 1023 characters.
    snprintf(frame->message, sizeof frame->message, "%s", text);
    longjmp(frame->jump, 1);
}

FilterDefinition* AddFilter(FilterModule*, FilterDefinition* definition, int)
{
    if (!g_currentDefinition)
        return nullptr;
    *g_currentDefinition = *definition;
    // Set after the copy, which would overwrite it. A second registration replaces the first.
    g_currentDefinition->module = g_currentModule;
    return g_currentDefinition;
}

void RemoveFilter(FilterDefinition*) {}

bool IsFpuEnabled()
{
    return (HostCpuFlags() & kCpuFpu) != 0;
}

bool IsMmxEnabled()
{
    return (HostCpuFlags() & kCpuMmx) != 0;
}

void InitVTables(FilterVTbls* tables)
{
    tables->pvtblVBitmap = HostBitmap::VTable();
}

void ExceptOutOfMemory()
{
    EndCall("Out of memory");
}

void Except(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    EndCall(text);
}

long GetCpuFlags()
{
    return HostCpuFlags();
}

long GetHostVersionInfo(char*, int)
{
    return 1;
}

// Filled by position, so the order must match the members of FilterFunctions.
const FilterFunctions kFunctions = {AddFilter,         RemoveFilter, IsFpuEnabled, IsMmxEnabled,      InitVTables,
                                    ExceptOutOfMemory, Except,       GetCpuFlags,  GetHostVersionInfo};

}  // namespace

MyError::MyError(const char* text) : text_(strdup(text ? text : "")) {}

// Each object owns its text, as the destructor frees it. text_ is null when strdup ran out of
// memory.
MyError::MyError(const MyError& other) : text_(strdup(other.text_ ? other.text_ : "")) {}

MyError::~MyError()
{
    free(text_);
}

const FilterFunctions* HostFilterFunctions()
{
    return &kFunctions;
}

void SetCurrentPluginRecords(FilterModule* module, FilterDefinition* definition)
{
    g_currentModule = module;
    g_currentDefinition = definition;
}

bool CallPlugin(void (*call)(void* context), void* context, std::string* message)
{
    CallFrame frame;
    frame.message[0] = 0;
    frame.outer = t_frame;
    t_frame = &frame;
    if (setjmp(frame.jump) == 0) {
        call(context);
        t_frame = frame.outer;
        return true;
    }
    // Reached only through the jump. Restoring outer makes an enclosing call the innermost again.
    t_frame = frame.outer;
    if (message)
        *message = frame.message;
    return false;
}
