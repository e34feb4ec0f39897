// Drives the real Morvantix.exe from a test: its registry values and trace
// file, starting it with a locale and a working folder, finding its main
// window and message boxes, sending it commands, closing or killing it.
//
//   ProgramDriver program;                 // trace file, quiet error log
//   program.Start();                       // dist/bin, LC_ALL=en_US.UTF-8
//   HWND main = program.WaitMainWindow();
//   program.Command(main, 32816);
//   program.Quit(main);                    // File > Quit, waits for the end
//   EXPECT_TRUE(program.TraceHas("English Version"));
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class ProgramDriver {
public:
    ProgramDriver();
    ~ProgramDriver();
    ProgramDriver(const ProgramDriver&) = delete;
    ProgramDriver& operator=(const ProgramDriver&) = delete;

    // The install tree's folders (Windows paths, no trailing backslash).
    static std::string DistBin();
    static std::string SettingsFolder();
    static std::string SettingsFile();
    static std::string CrashMarker();
    // A fixture folder of the shell tests, created when missing.
    static std::string FixtureFolder(const std::string& name);

    // Program values under SOFTWARE\Tervalis\Morvantix-Pro (HKCU).
    static void SetValue(const char* name, const char* text);
    static void SetNumber(const char* name, DWORD value);
    static void DeleteValue(const char* name);
    // Removes the settings file, the crash marker and the list of
    // unfinished outputs.
    static void ClearSettings();

    // Where the trace goes (default: a file of this test in the fixtures).
    void SetTraceFile(const std::string& path);
    const std::string& TraceFile() const { return m_trace; }

    // Starts exe (default the install tree's) in folder (default its bin)
    // with LC_ALL = locale and the command line's arguments.
    bool Start(const std::string& arguments = "", const char* locale = "en_US.UTF-8", const std::string& exe = "",
               const std::string& folder = "");
    DWORD ProcessId() const { return m_process.dwProcessId; }
    HANDLE Process() const { return m_process.hProcess; }

    // The main window (title "Tervalis Morvantix Pro" or a mode's title) of
    // this process; null after the time-out (a start on a loaded machine
    // takes seconds).
    HWND WaitMainWindow(int milliseconds = 60000);
    // The control of the id on a visible page of the main window, or null.
    static HWND VisibleControl(HWND main, int id);
    // A message box of this process; null after the time-out.
    HWND WaitMessageBox(int milliseconds = 60000);
    static std::string MessageBoxText(HWND box);
    // Waits until the process has ended; its exit code, or STILL_ACTIVE.
    DWORD WaitExit(int milliseconds = 20000);
    void Kill();

    // WM_COMMAND, returning once the program has run it.
    static void Command(HWND window, UINT id);
    // File > Quit, then the end of the process.
    DWORD Quit(HWND window);

    std::string Trace() const;
    bool TraceHas(const std::string& text) const;

private:
    std::string m_trace;
    PROCESS_INFORMATION m_process;
};
