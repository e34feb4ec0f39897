// Binds one export of a library loaded at run time by name.
#pragma once

#include <windows.h>

template <class T> T BindExport(HMODULE module, const char* name)
{
    return module ? reinterpret_cast<T>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}
