// Debug trace of the DirectShow base classes, shared by every module.
//
// Each module (exe or DLL) that links this library has its own trace state:
// its name, one level per category and one output.  The configuration lives
// in the registry under SOFTWARE\DebugVexa:
//
//   HKLM\SOFTWARE\DebugVexa\GLOBAL      defaults for every module
//   HKCU\SOFTWARE\DebugVexa\<module>    this module; a value present here
//                                       replaces the GLOBAL one
//
// Values (REG_DWORD): "TIMING", "TRACE", "MEMORY", "LOCKING", "ERROR",
// "CUSTOM1", "CUSTOM2", "CUSTOM3", "TIMEOUT": the highest level written for
// that category (0 when absent, so level-0 lines are always written).
// "LogToFile" (REG_SZ): "Console" (a console window titled
// "vexaco Debug Output"), "Debug" or "Debugger" (OutputDebugString), or the
// path of a file the lines are appended to.  Without it the lines go to the
// debugger.
//
// Every line reads   <module>(tid <hex thread id>) <ms, %8d> : <text>
// or                 <module>(tid <hex thread id>) : <text>
// when no millisecond timer is available; the milliseconds count from the
// trace's initialisation.
//
// API
//   DbgLog((type, level, fmt, ...))   printf-style line when
//                                     DbgCheckModuleLevel(type, level); the
//                                     arguments are not evaluated otherwise.
//                                     fmt must be a literal: text that comes
//                                     from data goes through "%s" or
//                                     DbgLogString.
//   DbgLogString(type, level, text)   writes text as it is (never a format)
//   DbgCheckModuleLevel(type, level)  true when any category in the mask type
//                                     is configured at level or higher
//   DbgInitialise(HINSTANCE)          DLL_PROCESS_ATTACH / program start: takes
//                                     the module name from the module's file
//                                     name (with extension) unless
//                                     DbgSetModuleName gave one, and reads the
//                                     settings
//   DbgTerminate()                    DLL_PROCESS_DETACH / program end: closes
//                                     the output (file, console)
//   DbgSetModuleName(name)            name (and registry key) for exes and
//                                     tests; re-reads the settings when the
//                                     trace is already initialised; null or
//                                     "" goes back to the module file name
//   DbgGetModuleName()                the name in use
//   DbgGetLogFileName()               the log file path in use, "" when the
//                                     output is not a file
//   DbgGetWaitTimeout()               the TIMEOUT value (ms), INFINITE when 0
//   ASSERT(cond), EXECUTE_ASSERT(cond)  error line at level 0 when cond is
//                                     false (ASSERT only without NDEBUG;
//                                     EXECUTE_ASSERT always evaluates cond)
//
// A trace used before DbgInitialise initialises itself for the module that
// holds the code.  All functions are thread-safe.
#pragma once

#include <windows.h>

// Categories: bits, combinable in the type argument.
enum {
    LOG_TIMING = 0x01,   // timing and performance
    LOG_TRACE = 0x02,    // general progress
    LOG_MEMORY = 0x04,   // allocations
    LOG_LOCKING = 0x08,  // locks and waits
    LOG_ERROR = 0x10,    // failures
    LOG_CUSTOM1 = 0x20,
    LOG_CUSTOM2 = 0x40,
    LOG_CUSTOM3 = 0x80,
    LOG_TIMEOUT = 0x100  // the TIMEOUT value doubles as this category's level
};

// Formats follow the C run-time of the platform (msvcrt): "%I64d" and "%lld"
// both take a 64-bit integer; the compiler checks the arguments.
#if defined(__GNUC__)
#define MVX_DBG_PRINTF(f, a) __attribute__((format(ms_printf, f, a)))
#else
#define MVX_DBG_PRINTF(f, a)
#endif

void WINAPI DbgInitialise(HINSTANCE hInst);
void WINAPI DbgTerminate();
void WINAPI DbgSetModuleName(const char* name);
const char* WINAPI DbgGetModuleName();
const char* WINAPI DbgGetLogFileName();
DWORD WINAPI DbgGetWaitTimeout();
BOOL WINAPI DbgCheckModuleLevel(DWORD type, DWORD level);
void DbgLogInfo(DWORD type, DWORD level, const char* format, ...) MVX_DBG_PRINTF(3, 4);
void WINAPI DbgLogString(DWORD type, DWORD level, const char* text);
void WINAPI DbgAssert(const char* condition, const char* file, int line);

#define MVX_DBG_ENABLED(type, level, ...) DbgCheckModuleLevel((type), (level))
// DbgLog((LOG_TRACE, 2, "opened %s", name));
#define DbgLog(args)                                                                                                   \
    do {                                                                                                               \
        if (MVX_DBG_ENABLED args)                                                                                      \
            DbgLogInfo args;                                                                                           \
    } while (0)

#ifndef ASSERT
#ifdef NDEBUG
#define ASSERT(cond) ((void)0)
#else
#define ASSERT(cond) ((cond) ? (void)0 : DbgAssert(#cond, __FILE__, __LINE__))
#endif
#endif
#ifndef EXECUTE_ASSERT
#define EXECUTE_ASSERT(cond) ((cond) ? (void)0 : DbgAssert(#cond, __FILE__, __LINE__))
#endif
