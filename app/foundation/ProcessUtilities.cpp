/*
 * Keeps a thread's windows responsive while it waits, runs helper programs and requests a system
 * shutdown. PumpMessages and WaitWithMessagePump take messages off the queue through a QuitKeeper
 * of their own, whose destructor posts a quit request again after the loop has ended.
 * RunProgramAndWait builds its command line with QuoteArgument and waits through
 * WaitWithMessagePump, so window procedures can run during the call. ShutdownSystem makes its
 * system calls through the functions of a ShutdownPlatform and turns their failures into its
 * result codes.
 */
#include "ProcessUtilities.h"

#include <shlwapi.h>

#include "DebugTrace.h"
#include "FileHelpers.h"

namespace {

void DispatchOne(MSG& message)
{
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

// A quit request taken off the queue while pumping belongs to the thread's
// own message loop: it is handed back once the pumping is over, or the
// program would go on running after it was asked to end.
class QuitKeeper {
public:
    // True when the message was a quit request (it is then kept).
    bool Take(const MSG& message)
    {
        if (message.message != WM_QUIT)
            return false;
        m_Quit = true;
        m_Code = static_cast<int>(message.wParam);
        return true;
    }
    // The request is posted only here, after the loop: posted inside it, PeekMessageA would take
    // the same request again and the queue would never run empty.
    ~QuitKeeper()
    {
        if (m_Quit)
            PostQuitMessage(m_Code);
    }

private:
    bool m_Quit = false;
    int m_Code = 0;
};

void ShutdownTrace(const char* text)
{
    DbgLog((LOG_TRACE, 1, "%s", text));
}

}  // namespace

void PumpMessages(bool)
{
    QuitKeeper quit;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        if (!quit.Take(message))
            DispatchOne(message);
}

bool ProgressPace::Due(int64_t done, int64_t total)
{
    const DWORD now = GetTickCount();
    const bool atEnd = total > 0 && done >= total;
    // The unsigned difference stays right when GetTickCount wraps: with m_Last 0xFFFFFFF0 and now
    // 0x54 it is 0x64, so 100 ms have passed. m_AtEnd limits the end case to one report until done
    // falls below total again.
    const bool due = !m_Started || now - m_Last >= m_Interval || (atEnd && !m_AtEnd) || done < m_Done;
    // Both are updated even when nothing is due, because the next call is compared with the
    // previous call and not with the last report.
    m_AtEnd = atEnd;
    m_Done = done;
    if (due) {
        m_Started = true;
        m_Last = now;
    }
    return due;
}

bool WaitWithMessagePump(HANDLE handle)
{
    QuitKeeper quit;
    for (;;) {
        // WAIT_OBJECT_0 + 1 stands for new input. Input that was already looked at does not end
        // this wait, so the queue is emptied before waiting again.
        DWORD result = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT);
        if (result == WAIT_OBJECT_0)
            return true;
        if (result != WAIT_OBJECT_0 + 1)
            return false;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (!quit.Take(message))
                DispatchOne(message);
            // Checked after each message, so that a steady stream of them cannot delay the return.
            // Messages still queued stay there for the caller's loop.
            if (WaitForSingleObject(handle, 0) == WAIT_OBJECT_0)
                return true;
        }
    }
}

std::string QuoteArgument(const char* argument)
{
    std::string text = argument ? argument : "";
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Backslashes before a quote are doubled, and the quote escaped.
            quoted.append(backslashes * 2 + 1, '\\');
            quoted += '"';
        } else {
            quoted.append(backslashes, '\\');
            quoted += c;
        }
        backslashes = 0;
    }
    // Backslashes before the closing quote are doubled too.
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

int RunProgramAndWait(const char* program, const char* a1, const char* a2, const char* a3, bool* started)
{
    if (started)
        *started = false;
    if (!program)
        return -1;
    char folder[MAX_PATH] = {};
    GetModuleFolder(nullptr, folder, sizeof(folder));
    std::string path = std::string(folder) + "\\" + program;
    if (path.size() >= MAX_PATH || !PathFileExistsA(path.c_str()))
        return -1;
    // Every argument is quoted: a file name with blanks or quotes must reach
    // the program as one argument and can never add arguments of its own.
    std::string command = QuoteArgument(path.c_str()) + " " + QuoteArgument(a1);
    // a1 is passed even when null, as an empty argument, while a null a2 or a3 is left out.
    if (a2)
        command += " " + QuoteArgument(a2);
    if (a3)
        command += " " + QuoteArgument(a3);

    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    std::string commandLine = command;  // CreateProcessA may write into it
    if (!CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                        &startup, &process))
        return 0;
    // The thread handle is not needed, but the process handle must stay open until the exit code
    // is read.
    CloseHandle(process.hThread);
    WaitWithMessagePump(process.hProcess);
    DWORD code = 0;
    bool read = GetExitCodeProcess(process.hProcess, &code) != FALSE;
    if (!read)
        code = 0;
    if (started)
        *started = read;
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

ShutdownPlatform ShutdownPlatform::System()
{
    ShutdownPlatform platform;
    // The extended record is asked for first; it begins with the layout of the plain one, so that
    // part can be copied. A system that refuses the larger size gets a second call with the plain
    // record.
    platform.getVersion = [](OSVERSIONINFOA& version) {
        OSVERSIONINFOEXA extended = {};
        extended.dwOSVersionInfoSize = sizeof(extended);
        if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended))) {
            version = *reinterpret_cast<OSVERSIONINFOA*>(&extended);
            version.dwOSVersionInfoSize = sizeof(version);
            return true;
        }
        version = {};
        version.dwOSVersionInfoSize = sizeof(version);
        return GetVersionExA(&version) != FALSE;
    };
    platform.enableShutdownPrivilege = [] {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
            return 2;
        TOKEN_PRIVILEGES privileges = {};
        LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid);
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        // Judged by the last error: the call succeeds without granting.
        DWORD error = GetLastError();
        // The last error has to be read before this call, which may change it.
        CloseHandle(token);
        return error == ERROR_SUCCESS ? 0 : 3;
    };
    platform.initiateShutdown = [](const char* message, DWORD seconds) {
        return InitiateSystemShutdownA(nullptr, const_cast<char*>(message), seconds, FALSE, FALSE) != FALSE;
    };
    platform.exitWindows = [](UINT flags, DWORD reason) { return ExitWindowsEx(flags, reason) != FALSE; };
    return platform;
}

int ShutdownSystem(DWORD seconds)
{
    return ShutdownSystem(seconds, ShutdownPlatform::System());
}

int ShutdownSystem(DWORD seconds, const ShutdownPlatform& platform)
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!platform.getVersion(version)) {
        ShutdownTrace("Unable to get OS version\n");
        return 1;
    }
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        // The privilege comes first, since the system refuses a shutdown request without it. Any
        // result other than 0 and 2 is reported as 3.
        int privilege = platform.enableShutdownPrivilege();
        if (privilege == 2) {
            ShutdownTrace("OpenProcessToken() failed\n");
            return 2;
        }
        if (privilege != 0) {
            ShutdownTrace("AdjustTokenPrivileges() failed\n");
            return 3;
        }
        if (!platform.initiateShutdown("System Shutdown", seconds)) {
            ShutdownTrace("InitiateSystemShutdown() failed\n");
            return 5;
        }
        return 0;
    }
    const DWORD reason = 0x80040000;  // planned, application
    // First shut down and power off (9), then shut down alone (1).
    if (!platform.exitWindows(EWX_SHUTDOWN | EWX_POWEROFF, reason) && !platform.exitWindows(EWX_SHUTDOWN, reason)) {
        ShutdownTrace("ExitWindowsEx() failed\n");
        return 4;
    }
    return 0;
}
