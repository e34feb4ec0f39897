// A VCD image library that records every call (name and arguments, one line
// each) for the VCD road's tests, which read the record and script Create's
// log messages through the DLL's own exports. Built once whole and once
// without SetEnableMenu.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string g_Record;
int g_CreateLogType = 0;  // 0: Create logs nothing
int g_Handle = 1;

typedef int(WINAPI* LogFn)(int, const char*);
LogFn g_Log = nullptr;

void Line(const char* name, const std::string& args = "")
{
    g_Record += name;
    if (!args.empty())
        g_Record += " " + args;
    g_Record += "\n";
}

}  // namespace

extern "C" {

__declspec(dllexport) const char* WINAPI RecordedCalls()
{
    return g_Record.c_str();
}

__declspec(dllexport) void WINAPI RecordingReset(int createLogType)
{
    g_Record.clear();
    g_CreateLogType = createLogType;
}

__declspec(dllexport) void* WINAPI InitVideoCD()
{
    Line("InitVideoCD");
    return &g_Handle;
}

#define RECORD_TEXT(name)                                                                                              \
    __declspec(dllexport) void WINAPI name(void*, const char* text) { Line(#name, text ? text : "(null)"); }
#define RECORD_INT(name)                                                                                               \
    __declspec(dllexport) void WINAPI name(void*, int value) { Line(#name, std::to_string(value)); }

RECORD_TEXT(AddTracks)
RECORD_TEXT(SetCuefile)
RECORD_TEXT(SetBinfile)
RECORD_TEXT(SetVolumeName)
RECORD_TEXT(SetMenufile)
RECORD_INT(SetType)
RECORD_INT(SetCDSize)
#ifndef RECORDING_NO_ENABLE_MENU
RECORD_INT(SetEnableMenu)
#endif

__declspec(dllexport) void WINAPI SetLog(void*, LogFn log)
{
    Line("SetLog");
    g_Log = log;
}

__declspec(dllexport) void WINAPI Create(void*, int(WINAPI* progress)(int, int))
{
    Line("Create");
    if (progress)
        progress(1, 2);
    if (g_CreateLogType && g_Log)
        g_Log(g_CreateLogType, "scripted message 100%");
    Line("Create returns");
}

__declspec(dllexport) void WINAPI ReleaseVideoCD(void*)
{
    Line("ReleaseVideoCD");
}
}
