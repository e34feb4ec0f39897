// Debug trace: per-module levels and output, configured from the registry.
#include "DebugTrace.h"

#include <mmsystem.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>

// The module that holds this code (each exe or DLL linking the trace).
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

const char kRegistryRoot[] = "SOFTWARE\\DebugVexa";
const char kGlobalKey[] = "GLOBAL";
const char kConsoleTitle[] = "vexaco Debug Output";

// Registry value names, in the bit order of the LOG_* categories.
const char* const kCategoryNames[] = {"TIMING",  "TRACE",   "MEMORY",  "LOCKING", "ERROR",
                                      "CUSTOM1", "CUSTOM2", "CUSTOM3", "TIMEOUT"};
const int kCategories = sizeof(kCategoryNames) / sizeof(kCategoryNames[0]);
// Position of "TIMEOUT" in kCategoryNames; 1 << 8 is 0x100, LOG_TIMEOUT. Names and LOG_* bits must
// stay in the same order.
const int kTimeoutIndex = 8;

enum class Output { Debugger, Console, File };

// All settings and the open output of one module, guarded by lock. Configure fills it, OpenOutput
// adds the handle when the first line is written, and CloseOutput takes the handle away again.
struct TraceState {
    CRITICAL_SECTION lock;
    bool initialised = false;
    // Set by DbgSetModuleName; keeps Configure from replacing the name with the module's file
    // name.
    bool nameGiven = false;
    std::string moduleName;
    DWORD levels[kCategories] = {};
    Output output = Output::Debugger;
    std::string logFile;                   // the configured path when output is File
    HANDLE handle = INVALID_HANDLE_VALUE;  // open file or console, lazily
    bool openFailed = false;               // the file could not be opened: use the debugger
    // True only when AllocConsole succeeded, so CloseOutput never detaches a console the process
    // already had.
    bool ownConsole = false;
    HINSTANCE module = reinterpret_cast<HINSTANCE>(&__ImageBase);  // named after
    bool haveTimer = false;
    DWORD timeOffset = 0;

    TraceState() { InitializeCriticalSection(&lock); }
};

// Never destroyed: static destructors of the module may still trace.
TraceState& State()
{
    static TraceState* state = new TraceState;
    return *state;
}

// Holds the state's lock for a scope. The helpers taking a TraceState, except WriteLine, do not
// lock, so their callers must hold a Guard first.
class Guard {
public:
    explicit Guard(TraceState& s) : s_(s) { EnterCriticalSection(&s_.lock); }
    ~Guard() { LeaveCriticalSection(&s_.lock); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    TraceState& s_;
};

// Returns the part after the last separator, so "C:\app\my.dll" gives "my.dll". A failed or cut
// path gives "unknown", which then also serves as the registry subkey.
std::string ModuleFileName(HINSTANCE module)
{
    char path[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return "unknown";
    path[n] = 0;
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    return name;
}

// Reads the values present under root\SOFTWARE\DebugVexa\subkey over the ones
// given; absent values (or an absent key) leave them as they are.
void ReadSettings(HKEY root, const std::string& subkey, DWORD levels[], std::string& logTo)
{
    std::string path = std::string(kRegistryRoot) + "\\" + subkey;
    HKEY key = NULL;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    for (int i = 0; i < kCategories; ++i) {
        BYTE data[64] = {};
        // Leaves a byte for the terminator. A value longer than 63 bytes makes the query fail, and
        // the level read earlier stays.
        DWORD type = 0, size = sizeof(data) - 1;
        if (RegQueryValueExA(key, kCategoryNames[i], NULL, &type, data, &size) != ERROR_SUCCESS)
            continue;
        if (type == REG_DWORD && size == sizeof(DWORD)) {
            memcpy(&levels[i], data, sizeof(DWORD));
        } else if (type == REG_SZ) {
            data[size < sizeof(data) ? size : sizeof(data) - 1] = 0;
            // Base 0 lets the text choose its radix: "16" and "0x10" both give 16, while "010"
            // gives 8.
            levels[i] = strtoul(reinterpret_cast<char*>(data), NULL, 0);
        }
    }
    char text[MAX_PATH + 1] = {};
    DWORD type = 0, size = MAX_PATH;
    if (RegQueryValueExA(key, "LogToFile", NULL, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        text[size < MAX_PATH ? size : MAX_PATH] = 0;
        if (type == REG_EXPAND_SZ) {
            char expanded[MAX_PATH + 1] = {};
            DWORD n = ExpandEnvironmentStringsA(text, expanded, MAX_PATH);
            // The count includes the terminator. Zero is a failure and a larger count means the
            // result did not fit; both fall back to the unexpanded text.
            if (n > 0 && n <= MAX_PATH)
                logTo = expanded;
            else
                logTo = text;
        } else {
            logTo = text;
        }
    }
    RegCloseKey(key);
}

void CloseOutput(TraceState& s)
{
    if (s.handle != INVALID_HANDLE_VALUE)
        CloseHandle(s.handle);
    s.handle = INVALID_HANDLE_VALUE;
    if (s.ownConsole)
        FreeConsole();
    s.ownConsole = false;
    // Clearing the flag gives the next line a fresh attempt at opening, perhaps with other
    // settings.
    s.openFailed = false;
}

// Called with the lock held.
void Configure(TraceState& s, HINSTANCE module)
{
    // The old output is closed before the settings change; OpenOutput opens the new one when the
    // next line is written.
    CloseOutput(s);
    s.module = module;
    // The name must be settled before the second ReadSettings below, which uses it as the subkey.
    if (!s.nameGiven)
        s.moduleName = ModuleFileName(module);
    for (DWORD& level : s.levels)
        level = 0;
    std::string logTo;
    // The order gives the user's module key the last word: TRACE 1 in GLOBAL and 3 under the
    // module gives 3, while a value present only in GLOBAL stays.
    ReadSettings(HKEY_LOCAL_MACHINE, kGlobalKey, s.levels, logTo);
    ReadSettings(HKEY_CURRENT_USER, s.moduleName, s.levels, logTo);
    s.logFile.clear();
    if (logTo.empty() || lstrcmpiA(logTo.c_str(), "Debug") == 0 || lstrcmpiA(logTo.c_str(), "Debugger") == 0) {
        s.output = Output::Debugger;
    } else if (lstrcmpiA(logTo.c_str(), "Console") == 0) {
        s.output = Output::Console;
    } else {
        s.output = Output::File;
        s.logFile = logTo;
    }
    TIMECAPS caps;
    s.haveTimer = timeGetDevCaps(&caps, sizeof(caps)) == TIMERR_NOERROR;
    s.timeOffset = s.haveTimer ? timeGetTime() : 0;
    s.initialised = true;
}

void EnsureInitialised(TraceState& s)
{
    if (!s.initialised)
        Configure(s, s.module);
}

// Opens the console or file on first use; called with the lock held.
void OpenOutput(TraceState& s)
{
    // One attempt per configuration: after a failure, lines go to the debugger without retrying
    // the open each time.
    if (s.handle != INVALID_HANDLE_VALUE || s.openFailed)
        return;
    if (s.output == Output::Console) {
        // Fails when the process already has a console; CONOUT$ below then opens that one.
        s.ownConsole = AllocConsole() != FALSE;
        SetConsoleTitleA(kConsoleTitle);
        s.handle =
            CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
        // No console to be had (a service, a redirected run): the standard
        // output, when there is one, is the nearest thing.
        HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        // A duplicate is taken because CloseOutput closes the handle, and the process's own
        // standard output must survive that.
        if (s.handle == INVALID_HANDLE_VALUE && out && out != INVALID_HANDLE_VALUE)
            DuplicateHandle(GetCurrentProcess(), out, GetCurrentProcess(), &s.handle, 0, FALSE, DUPLICATE_SAME_ACCESS);
    } else if (s.output == Output::File) {
        // Append-only access keeps every line whole when several modules or
        // processes share one file.
        s.handle = CreateFileA(s.logFile.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, NULL);
    }
    // Debugger output also ends up here, having opened nothing, and the invalid handle sends
    // WriteLine to OutputDebugString.
    if (s.handle == INVALID_HANDLE_VALUE)
        s.openFailed = true;
}

// Builds the complete line and hands it over in a single write under the lock, so threads of this
// module cannot mix their lines.
void WriteLine(TraceState& s, const char* text)
{
    char prefix[128];
    Guard guard(s);
    EnsureInitialised(s);
    DWORD tid = GetCurrentThreadId();
    // The unsigned subtraction survives a wrap of the millisecond counter: from 0xFFFFFFF0 to 0x10
    // it gives 32.
    if (s.haveTimer)
        _snprintf(prefix, sizeof(prefix) - 1, "(tid %lx) %8d : ", tid, static_cast<int>(timeGetTime() - s.timeOffset));
    else
        _snprintf(prefix, sizeof(prefix) - 1, "(tid %lx) : ", tid);
    // _snprintf adds no terminator when the text fills its limit, so the last byte is set by hand.
    prefix[sizeof(prefix) - 1] = 0;
    std::string line;
    line.reserve(s.moduleName.size() + strlen(prefix) + strlen(text) + 2);
    line.append(s.moduleName).append(prefix).append(text).append("\r\n");

    OpenOutput(s);
    if (s.handle != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(s.handle, line.data(), static_cast<DWORD>(line.size()), &written, NULL);
    } else {
        OutputDebugStringA(line.c_str());
    }
}

// printf-style formatting of any length, by the platform's C run-time.
std::string FormatV(const char* format, va_list args)
{
    va_list copy;
    // Measuring consumes an argument list, so it works on a copy and args stays fresh for the real
    // formatting.
    va_copy(copy, args);
    int n = _vscprintf(format, copy);
    va_end(copy);
    if (n < 0)
        return format;  // malformed format: show it rather than lose the line
    // The extra character takes the terminator and is cut off again below: "%d" with 42 measures
    // 2, uses 3 and returns "42".
    std::string out(static_cast<size_t>(n) + 1, '\0');
    _vsnprintf(&out[0], out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

}  // namespace

// Reconfigures even when the trace is already running: the output is closed, the settings are read
// again and the millisecond count restarts. A name from DbgSetModuleName is kept.
void WINAPI DbgInitialise(HINSTANCE hInst)
{
    TraceState& s = State();
    Guard guard(s);
    Configure(s, hInst ? hInst : reinterpret_cast<HINSTANCE>(&__ImageBase));
}

void WINAPI DbgTerminate()
{
    TraceState& s = State();
    Guard guard(s);
    CloseOutput(s);
    // A line traced after this configures the trace again and may reopen the output; a given
    // module name is still remembered.
    s.initialised = false;
}

void WINAPI DbgSetModuleName(const char* name)
{
    TraceState& s = State();
    Guard guard(s);
    s.nameGiven = name && *name;
    s.moduleName = s.nameGiven ? name : "";
    // Before the first configuration the name just waits for it; afterwards the settings must be
    // read again, because the name selects the registry key.
    if (s.initialised)
        Configure(s, s.module);
}

const char* WINAPI DbgGetModuleName()
{
    TraceState& s = State();
    Guard guard(s);
    EnsureInitialised(s);
    // Points into the shared state: use or copy it before the trace is reconfigured or renamed.
    // The same holds for DbgGetLogFileName.
    return s.moduleName.c_str();
}

const char* WINAPI DbgGetLogFileName()
{
    TraceState& s = State();
    Guard guard(s);
    EnsureInitialised(s);
    return s.logFile.c_str();
}

DWORD WINAPI DbgGetWaitTimeout()
{
    TraceState& s = State();
    Guard guard(s);
    EnsureInitialised(s);
    DWORD t = s.levels[kTimeoutIndex];
    return t ? t : INFINITE;
}

BOOL WINAPI DbgCheckModuleLevel(DWORD type, DWORD level)
{
    TraceState& s = State();
    Guard guard(s);
    EnsureInitialised(s);
    // One matching category is enough: for LOG_TRACE | LOG_ERROR at level 2, TRACE 1 and ERROR 3
    // pass through ERROR. Levels are unsigned, so level 0 passes for every known bit, while a mask
    // without known bits never does.
    for (int i = 0; i < kCategories; ++i)
        if ((type & (1u << i)) && s.levels[i] >= level)
            return TRUE;
    return FALSE;
}

void DbgLogInfo(DWORD type, DWORD level, const char* format, ...)
{
    // DbgLog has already checked the level; this check serves direct callers such as DbgAssert.
    if (!DbgCheckModuleLevel(type, level))
        return;
    if (!format)
        format = "(null)";
    va_list args;
    va_start(args, format);
    // Formatted before WriteLine takes the lock, so long formatting does not hold up other
    // threads.
    std::string text = FormatV(format, args);
    va_end(args);
    WriteLine(State(), text.c_str());
}

void WINAPI DbgLogString(DWORD type, DWORD level, const char* text)
{
    if (!DbgCheckModuleLevel(type, level))
        return;
    WriteLine(State(), text ? text : "(null)");
}

void WINAPI DbgAssert(const char* condition, const char* file, int line)
{
    // Level 0 passes whatever the registry says, so a failed assertion is written even with no
    // settings.
    DbgLogInfo(LOG_ERROR, 0, "Assertion failed: %s at line %d of %s", condition ? condition : "", line,
               file ? file : "");
}
