// Points the program's registry root at a key under Software\Tervalis for
// the lifetime of the object (the log tests' fixture presets such keys),
// then back at the program's own.
#pragma once

#include <cstring>

#include "AppRegistry.h"

class ProgramRoot {
public:
    explicit ProgramRoot(const char* key)
    {
        std::strcpy(g_AppRegistryRoot, "Software\\Tervalis\\");
        std::strcat(g_AppRegistryRoot, key);
    }
    ~ProgramRoot() { std::strcpy(g_AppRegistryRoot, APP_REGISTRY_ROOT_DEFAULT); }
    ProgramRoot(const ProgramRoot&) = delete;
    ProgramRoot& operator=(const ProgramRoot&) = delete;
};
