// Waiting with a live user interface, starting a program of the suite and
// shutting the computer down.
//
//   WaitWithMessagePump(thread);                 // windows keep working meanwhile
//   int rc = RunProgramAndWait("helper.exe", "C:\\in file.mpg", "-x", nullptr);
//   ShutdownSystem(60);                          // after a conversion, on request
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

// Takes every pending message of the thread off its queue, translates and
// dispatches it, and returns when the queue is empty (the flag is kept for
// the callers' sake; one pass is all that is ever asked for).
void PumpMessages(bool repeat);
// Waits for the handle while dispatching the thread's messages; true when
// the handle was signalled, false when the wait failed. Both hand a quit
// request (WM_QUIT) they meet back to the queue when they return.
bool WaitWithMessagePump(HANDLE handle);

// The pace of a job's progress reports: libraries call back for every pack
// or sector they handle, and a bar moved, a message pumped or a stop asked
// for at each call costs more than the job's own work under Wine. Due is
// true at the first call, once intervalMs have passed since it last was,
// at the first call that reaches the end (done >= total > 0) and when done
// goes back (the next step or job begins), so that a step's start and its
// 100 % are always shown. Not for use by two threads at once.
class ProgressPace {
public:
    static constexpr DWORD kInterval = 100;
    explicit ProgressPace(DWORD intervalMs = kInterval) : m_Interval(intervalMs) {}
    bool Due(int64_t done, int64_t total);

private:
    DWORD m_Interval;
    DWORD m_Last = 0;
    int64_t m_Done = 0;
    bool m_Started = false;
    bool m_AtEnd = false;
};

// Quotes one argument so that the C run-time's command-line parser gives it
// back unchanged as one argument (blanks, tabs, quotes and backslashes
// included).
std::string QuoteArgument(const char* argument);
// Runs program (a file in the running program's folder) with the given
// arguments (a2 and a3 may be null), each passed as one argument, waits
// while dispatching messages and returns its exit code; -1 when the program
// file does not exist, 0 when it cannot be started or its code not read.
// A caller that must tell a failed start from a clean exit passes started:
// it is true only when the program ran and its exit code was read.
int RunProgramAndWait(const char* program, const char* a1, const char* a2, const char* a3, bool* started = nullptr);

// The platform calls of a shutdown (the real ones by default; tests put in
// their own so that no computer is shut down).
struct ShutdownPlatform {
    std::function<bool(OSVERSIONINFOA& version)> getVersion;
    // Enables "SeShutdownPrivilege": 0 done, 2 no token, 3 not granted.
    std::function<int()> enableShutdownPrivilege;
    std::function<bool(const char* message, DWORD seconds)> initiateShutdown;
    std::function<bool(UINT flags, DWORD reason)> exitWindows;
    static ShutdownPlatform System();
};
// Shuts the computer down after the given delay (NT family; Windows 9x at
// once). 0 when the shutdown was requested; 1 no system version, 2 no
// process token, 3 privilege not granted, 4 ExitWindowsEx failed, 5 the
// shutdown request failed. Each failure writes its line to the trace.
int ShutdownSystem(DWORD seconds);
int ShutdownSystem(DWORD seconds, const ShutdownPlatform& platform);
