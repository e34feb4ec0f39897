#include "RegistryHelpers.h"

#include <windows.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "DebugTrace.h"
#include "RegistryKeys.h"

namespace {

const DWORD kIntValueBufferSize = 512;

}  // namespace

extern "C" int getRegistryKeyInt(const char* key, const char* name, int defaultValue)
{
    HKEY h = OpenUserThenMachineKey(key);
    if (!h) {
        DbgLog((LOG_TRACE, 1, "getRegistryKey %s %s returns %d (default %d)", key, name, defaultValue, defaultValue));
        return defaultValue;
    }
    // One byte beyond the value's room keeps a text that fills it terminated.
    BYTE data[kIntValueBufferSize + 1];
    DWORD size = kIntValueBufferSize;
    DWORD type = 0;
    const LONG rc = RegQueryValueExA(h, name, nullptr, &type, data, &size);
    RegCloseKey(h);
    int result = defaultValue;
    if (rc == ERROR_SUCCESS) {
        if (type == REG_SZ) {
            data[size] = 0;
            return atoi(reinterpret_cast<const char*>(data));
        }
        if (type == REG_DWORD && size >= 4) {
            result =
                (int)((uint32_t)data[0] | (uint32_t)data[1] << 8 | (uint32_t)data[2] << 16 | (uint32_t)data[3] << 24);
        }
    }
    DbgLog((LOG_TRACE, 1, "getRegistryKey %s %s returns %d (default %d)", key, name, result, defaultValue));
    return result;
}

extern "C" int setRegistryKeyInt(const char* key, const char* name, int value)
{
    HKEY h = OpenOrCreateUserKey(key);
    if (!h)
        return value;
    const DWORD dword = (DWORD)value;
    RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword), sizeof dword);
    RegCloseKey(h);
    return value;
}

extern "C" int getRegistryKeyString(const char* key, const char* name, char* buffer, int bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return -1;
    HKEY h = OpenUserThenMachineKey(key);
    if (!h)
        return -1;
    DWORD size = (DWORD)bufferSize;
    const LONG rc = RegQueryValueExA(h, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(h);
    int result = -1;
    if (rc == ERROR_SUCCESS) {
        // The registry does not promise a terminating zero: add one after the
        // data, and refuse a value that fills the buffer without one.
        if (size < (DWORD)bufferSize) {
            buffer[size] = 0;
            result = 0;
        } else if (buffer[bufferSize - 1] == 0) {
            result = 0;
        } else {
            buffer[bufferSize - 1] = 0;
        }
    }
    // After a failed query the buffer holds what the caller put there, which
    // need not be terminated: never read past its size.
    DbgLog((LOG_TRACE, 1, "getRegistryKey %s %s returns %.*s", key, name, (int)strnlen(buffer, (size_t)bufferSize),
            buffer));
    return result;
}

extern "C" int setRegistryKeyString(const char* key, const char* name, const char* text)
{
    if (!text)
        return -1;
    HKEY h = OpenOrCreateUserKey(key);
    if (!h)
        return -1;
    const LONG rc = RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), (DWORD)strlen(text) + 1);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS ? 0 : -1;
}
