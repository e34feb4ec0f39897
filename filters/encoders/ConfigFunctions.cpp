/*
 * Keeps one registry key path for the module's settings, guarded by a critical section. The get
 * and set functions copy the path under the lock and then pass their own copy to the registry
 * helpers, so they do not themselves hold the lock during registry access. ConfigKeyLock lets a
 * caller hold the same lock across several calls.
 */
#include "ConfigFunctions.h"

#include <windows.h>

#include <string.h>

#include "RegistryHelpers.h"

namespace config {

const char* const DefaultConfigKey = "SOFTWARE\\Tervalis\\vexaPEG";

namespace {

// Initialised on first use: filter modules create objects from DllMain's
// callers and from static constructors of tests alike.
CRITICAL_SECTION g_lock;

BOOL CALLBACK InitialiseLock(PINIT_ONCE, PVOID, PVOID*)
{
    InitializeCriticalSection(&g_lock);
    // TRUE tells InitOnceExecuteOnce that the work is done; FALSE would make the next call try
    // again.
    return TRUE;
}

CRITICAL_SECTION& KeyLock()
{
    static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
    InitOnceExecuteOnce(&once, InitialiseLock, nullptr, nullptr);
    return g_lock;
}

// The same text as DefaultConfigKey; the two must be changed together.
char g_key[ConfigKeyCapacity] = "SOFTWARE\\Tervalis\\vexaPEG";

}  // namespace

void CurrentConfigKey(char* buffer)
{
    EnterCriticalSection(&KeyLock());
    memcpy(buffer, g_key, ConfigKeyCapacity);
    LeaveCriticalSection(&KeyLock());
}

ConfigKeyLock::ConfigKeyLock()
{
    EnterCriticalSection(&KeyLock());
}
ConfigKeyLock::~ConfigKeyLock()
{
    LeaveCriticalSection(&KeyLock());
}

}  // namespace config

using config::ConfigKeyCapacity;
using config::CurrentConfigKey;

extern "C" int vexaPeg_GetConfigValue(const char* name, int defaultValue)
{
    char key[ConfigKeyCapacity];
    CurrentConfigKey(key);
    return getRegistryKeyInt(key, name, defaultValue);
}

extern "C" int vexaPeg_SetConfigValue(const char* name, int value)
{
    char key[ConfigKeyCapacity];
    CurrentConfigKey(key);
    return setRegistryKeyInt(key, name, value);
}

extern "C" int vexaPeg_GetConfigString(const char* name, char* buffer, int bufferSize)
{
    char key[ConfigKeyCapacity];
    CurrentConfigKey(key);
    return getRegistryKeyString(key, name, buffer, bufferSize);
}

extern "C" int vexaPeg_SetConfigString(const char* name, const char* text)
{
    char key[ConfigKeyCapacity];
    CurrentConfigKey(key);
    return setRegistryKeyString(key, name, text);
}

extern "C" int vexaPeg_SetAppKey(const char* path)
{
    if (!path)
        return -1;
    // The count stops at the capacity, so the longest path accepted has 255 characters and fills
    // the buffer together with its terminator.
    const size_t length = strnlen(path, ConfigKeyCapacity);
    // A longer path would be cut into another key: keep the one in use.
    if (length >= (size_t)ConfigKeyCapacity)
        return -1;
    config::ConfigKeyLock lock;
    memcpy(config::g_key, path, length + 1);
    return 0;
}
