// Paths of the test plug-ins, which the build puts in plugins/ beside the
// test programs.
#pragma once

#include <windows.h>

#include <string>

inline std::string TestPluginPath(const char* kind)
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string dir(exe);
    dir.resize(dir.find_last_of("\\/") + 1);
    return dir + "plugins\\" + kind + ".vdf";
}
