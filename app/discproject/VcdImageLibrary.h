// The VCD image library "vexaBurnVCD.dll", loaded by name when first needed
// and kept for the rest of the process; its twelve exports (callee-cleans)
// bound one by one. A library that lacks any of them is refused.
#pragma once

#include <windows.h>

typedef int(WINAPI* VcdLogCallbackFn)(int type, const char* text);
typedef int(WINAPI* VcdProgressCallbackFn)(int done, int total);

struct VcdImageLibrary {
    void*(WINAPI* InitVideoCD)();
    void(WINAPI* AddTracks)(void* handle, const char* path);
    void(WINAPI* SetCuefile)(void* handle, const char* path);
    void(WINAPI* SetBinfile)(void* handle, const char* path);
    void(WINAPI* SetVolumeName)(void* handle, const char* name);
    void(WINAPI* SetType)(void* handle, int type);
    void(WINAPI* SetCDSize)(void* handle, int size);
    void(WINAPI* SetMenufile)(void* handle, const char* path);
    void(WINAPI* SetEnableMenu)(void* handle, int enable);
    void(WINAPI* SetLog)(void* handle, VcdLogCallbackFn log);
    void(WINAPI* Create)(void* handle, VcdProgressCallbackFn progress);
    void(WINAPI* ReleaseVideoCD)(void* handle);
    char fileName[MAX_PATH];
};

// The bound library, or null when it or one of its exports is missing.
const VcdImageLibrary* BindVcdImageLibrary();
// Test hook: the library's file name (null: "vexaBurnVCD.dll"); the next
// bind loads it.
void SetVcdImageLibraryName(const char* name);
