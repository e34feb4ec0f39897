// Server keys (HKCR\CLSID\{id}\InprocServer32) of stand-in modules. A
// stand-in for a platform class registers only where the class is absent:
// the platform's own filter, or another module's, is never overwritten,
// and unregistering removes a key only when it names this module.
#pragma once

#include <windows.h>

namespace comserver {

enum class Claim {
    Always,       // the class is ours: register, overwriting
    WhereAbsent,  // a platform class: only where nobody registered it
};

// The module this library is linked into (the DLL, not the process).
HMODULE ThisModule();

// The module's path from its instance handle.
HRESULT RegisterServer(const CLSID& clsid, const char* name, HMODULE module, Claim claim);
// Removes the class's key when it names this module (by file name), or
// always with Claim::Always.
HRESULT UnregisterServer(const CLSID& clsid, HMODULE module, Claim claim);
// True when the class's server key names a module of this file name.
bool ServerIsModule(const CLSID& clsid, HMODULE module);
// True when the class has a server key naming a module of another file
// name: the registration a stand-in of Claim::WhereAbsent leaves alone.
bool ServedByAnother(const CLSID& clsid, HMODULE module);

}  // namespace comserver
