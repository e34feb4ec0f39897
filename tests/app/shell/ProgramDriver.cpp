/*
 * Runs a separate program from inside a GoogleTest case and watches it from outside, through
 * registry values, window enumeration, window messages, its exit code and a trace file.
 * Constructing a driver names the trace file after the running test and resets some registry
 * values. Start then fills m_process, whose process id picks out the windows to wait for and whose
 * handle serves the exit wait and the kill. The window handles returned by the waits are what the
 * command, quit and text methods take. The destructor ends a process that is still running and
 * closes its handles.
 */
#include "ProgramDriver.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>

#include "TestFiles.h"

namespace {

const char kRoot[] = "SOFTWARE\\Tervalis\\Morvantix-Pro";
const char kTraceKey[] = "SOFTWARE\\DebugVexa\\Morvantix.exe";
const char kTitle[] = "Tervalis Morvantix Pro";

// Strips every trailing separator, so that the last backslash left is the one before the final
// folder name; DistBin relies on this. An empty path stays empty.
std::string WithoutSlash(std::string path)
{
    while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    return path;
}

// Passed through EnumWindows as the LPARAM: process and messageBox are the question, found is the
// answer and stays null when no window matches.
struct Search {
    DWORD process;
    bool messageBox;
    HWND found;
};

// Returning FALSE ends the enumeration at the first match; TRUE moves on to the next top-level
// window.
BOOL CALLBACK FindWindowOf(HWND window, LPARAM data)
{
    Search* search = reinterpret_cast<Search*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != search->process || !IsWindowVisible(window))
        return TRUE;
    char className[64] = "";
    GetClassNameA(window, className, sizeof(className));
    char title[256] = "";
    GetWindowTextA(window, title, sizeof(title));
    const bool dialog = std::strcmp(className, "#32770") == 0;
    // Both kinds of window are dialogs of class #32770, so the menu tells them apart: a message
    // box has none, the main window must have one. The title is compared over 18 characters, the
    // length of "Tervalis Morvantix", so any ending after that still matches.
    if (search->messageBox) {
        // A message box: a dialog with the OK button and a text, no menu.
        if (dialog && GetDlgItem(window, 0xFFFF) && !GetMenu(window)) {
            search->found = window;
            return FALSE;
        }
    } else if (dialog && std::strncmp(title, "Tervalis Morvantix", 18) == 0 && GetMenu(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

struct Found {
    int id;
    HWND window;
};

// Several children may share an id, so the id alone is not enough. IsWindowVisible also takes the
// parents into account, which rules out a control on a hidden page.
BOOL CALLBACK FindVisible(HWND child, LPARAM data)
{
    Found* f = reinterpret_cast<Found*>(data);
    if (GetDlgCtrlID(child) == f->id && IsWindowVisible(child)) {
        f->window = child;
        return FALSE;
    }
    return TRUE;
}

// Waits by the clock: on a loaded machine each look at the windows takes
// far longer than the pause between them.
HWND WaitFor(DWORD process, bool messageBox, int milliseconds)
{
    const DWORD start = GetTickCount();
    for (;;) {
        Search search = {process, messageBox, nullptr};
        EnumWindows(FindWindowOf, reinterpret_cast<LPARAM>(&search));
        if (search.found)
            return search.found;
        // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10 gives
        // 32 ms. The check follows the search, so even a time-out of 0 looks once.
        if (GetTickCount() - start > static_cast<DWORD>(milliseconds))
            return nullptr;
        Sleep(50);
    }
}

}  // namespace

// Needs a running test, because current_test_info is null outside one. The zeroed m_process marks
// that nothing has been started, which the destructor, Kill and WaitExit test for.
ProgramDriver::ProgramDriver() : m_process()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    // A parameterised case's names hold slashes.
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // A slash would be taken as a folder separator in the file name. Suite "Modes/Driver" with
    // test "Runs/0" gives "Modes_Driver_Runs_0".
    for (char& c : name)
        if (c == '/')
            c = '_';
    SetTraceFile(FixtureFolder("traces") + "\\" + name + ".txt");
    SetNumber("LogErrorMessageBoxes", 0);
    DeleteValue("Lang");
    DeleteValue("AudioVideoOffset");
    DeleteValue("UseWMSource");
}

ProgramDriver::~ProgramDriver()
{
    if (m_process.hProcess) {
        Kill();
        CloseHandle(m_process.hProcess);
        CloseHandle(m_process.hThread);
    }
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kTraceKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, "LogToFile");
        RegCloseKey(key);
    }
    DeleteValue("Lang");
}

// Swaps the last folder of the fixture path for dist\bin: "C:\work\fixtures\" becomes
// "C:\work\dist\bin".
std::string ProgramDriver::DistBin()
{
    std::string fixtures = WithoutSlash(mvxtest::fixtureDir());
    return fixtures.substr(0, fixtures.rfind('\\')) + "\\dist\\bin";
}

std::string ProgramDriver::SettingsFolder()
{
    char documents[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, documents);
    return std::string(documents) + "\\" + kTitle;
}

std::string ProgramDriver::SettingsFile()
{
    return SettingsFolder() + "\\" + kTitle + ".xml";
}

std::string ProgramDriver::CrashMarker()
{
    return SettingsFolder() + "\\" + kTitle + ".running";
}

std::string ProgramDriver::FixtureFolder(const std::string& name)
{
    // The name is appended directly, so fixtureDir must end with a separator. CreateDirectoryA
    // makes one level at a time, hence shell first; its failure on an existing folder is harmless
    // and ignored.
    std::string shell = mvxtest::fixtureDir() + "shell";
    CreateDirectoryA(shell.c_str(), nullptr);
    std::string folder = shell + "\\" + name;
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// Creates the key when missing. A failed assertion marks the test as failed and leaves this
// function only; the caller carries on.
void ProgramDriver::SetValue(const char* name, const char* text)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kRoot, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(key);
}

void ProgramDriver::SetNumber(const char* name, DWORD value)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kRoot, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

void ProgramDriver::DeleteValue(const char* name)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRoot, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, name);
        RegCloseKey(key);
    }
}

void ProgramDriver::ClearSettings()
{
    // DeleteFileA refuses a read-only file, so the attributes are reset first.
    SetFileAttributesA(SettingsFile().c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(SettingsFile().c_str());
    DeleteFileA(CrashMarker().c_str());
    // A new user has no outputs of a killed run waiting to be removed.
    DeleteFileA((SettingsFolder() + "\\" + kTitle + ".writing").c_str());
}

// Deletes the old file so that Trace cannot find text left by an earlier run, and keeps the path
// because Trace reads from it.
void ProgramDriver::SetTraceFile(const std::string& path)
{
    m_trace = path;
    DeleteFileA(path.c_str());
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kTraceKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "LogToFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
    DWORD level = 4;
    RegSetValueExA(key, "TRACE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&level), sizeof(level));
    RegCloseKey(key);
}

bool ProgramDriver::Start(const std::string& arguments, const char* locale, const std::string& exe,
                          const std::string& folder)
{
    std::string program = exe.empty() ? DistBin() + "\\Morvantix.exe" : exe;
    std::string current = folder.empty() ? DistBin() : folder;
    // The quotes keep a program path with spaces in one piece. The arguments are appended as they
    // are, so a caller must quote its own.
    std::string line = "\"" + program + "\"";
    if (!arguments.empty())
        line += " " + arguments;

    // The environment with LC_ALL replaced: Wine takes the user's locale
    // from it.
    std::vector<char> environment;
    const char* block = GetEnvironmentStringsA();
    // The block is a run of null-terminated strings closed by an empty one, which ends the loop.
    for (const char* entry = block; *entry; entry += std::strlen(entry) + 1) {
        if (_strnicmp(entry, "LC_ALL=", 7) == 0 || _strnicmp(entry, "LANG=", 5) == 0)
            continue;
        environment.insert(environment.end(), entry, entry + std::strlen(entry) + 1);
    }
    FreeEnvironmentStringsA(const_cast<char*>(block));
    std::string lcAll = std::string("LC_ALL=") + locale;
    environment.insert(environment.end(), lcAll.c_str(), lcAll.c_str() + lcAll.size() + 1);
    // Each entry brought its own null; this extra one closes the block.
    environment.push_back(0);

    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    // CreateProcess takes a writable command line, so the string is copied into a buffer with its
    // own terminating null.
    std::vector<char> command(line.begin(), line.end());
    command.push_back(0);
    return CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, environment.data(),
                          current.c_str(), &startup, &m_process) != FALSE;
}

HWND ProgramDriver::WaitMainWindow(int milliseconds)
{
    HWND window = WaitFor(m_process.dwProcessId, false, milliseconds);
    if (window) {
        // Let the start-up's last messages (the mode command) run.
        DWORD_PTR result = 0;
        SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
    }
    return window;
}

// EnumChildWindows also descends into children of children, so controls inside nested pages are
// found, where GetDlgItem would see direct children only.
HWND ProgramDriver::VisibleControl(HWND main, int id)
{
    Found found = {id, nullptr};
    EnumChildWindows(main, FindVisible, reinterpret_cast<LPARAM>(&found));
    return found.window;
}

HWND ProgramDriver::WaitMessageBox(int milliseconds)
{
    return WaitFor(m_process.dwProcessId, true, milliseconds);
}

std::string ProgramDriver::MessageBoxText(HWND box)
{
    char text[512] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
    return text;
}

// STILL_ACTIVE is returned both on a time-out and when no process was started.
DWORD ProgramDriver::WaitExit(int milliseconds)
{
    DWORD code = STILL_ACTIVE;
    if (m_process.hProcess && WaitForSingleObject(m_process.hProcess, milliseconds) == WAIT_OBJECT_0)
        GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

void ProgramDriver::Kill()
{
    // A wait of 0 only asks whether the process has already ended, in which case its own exit code
    // is kept. Otherwise WaitExit reports 9 afterwards.
    if (m_process.hProcess && WaitForSingleObject(m_process.hProcess, 0) != WAIT_OBJECT_0) {
        TerminateProcess(m_process.hProcess, 9);
        // TerminateProcess returns before the process is gone, so its end is awaited for up to 10
        // seconds.
        WaitForSingleObject(m_process.hProcess, 10000);
    }
}

void ProgramDriver::Command(HWND window, UINT id)
{
    // Sent, not posted: a sent message would overtake a posted one, so a
    // later wait could return before the command ran.
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, WM_COMMAND, id, 0, SMTO_NORMAL, 10000, &result);
}

DWORD ProgramDriver::Quit(HWND window)
{
    // Posted, unlike Command, so the call returns at once and the waiting is left to WaitExit with
    // its default of 20 seconds.
    PostMessageA(window, WM_COMMAND, 57665, 0);
    return WaitExit();
}

std::string ProgramDriver::Trace() const
{
    return mvxtest::readWholeText(m_trace);
}

// Reads the file afresh on each call, so repeated calls can follow a trace that is still growing.
bool ProgramDriver::TraceHas(const std::string& text) const
{
    return Trace().find(text) != std::string::npos;
}
