// The registry lookup of settings that a user may override: the current
// user's key first, the machine's key when the user has none; writes go to
// the current user's key.
#pragma once

#include <windows.h>

// The first of HKCU\key and HKLM\key that opens for reading, or null.
HKEY OpenUserThenMachineKey(const char* key);
// HKCU\key opened for writing, created when missing, or null.
HKEY OpenOrCreateUserKey(const char* key);
