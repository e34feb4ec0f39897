/*
 * Reads and writes the settings kept under one key of HKEY_CURRENT_USER. Each call opens the key,
 * does its work and closes it again, so nothing is cached and a changed value shows at the next
 * read. Reads turn a missing key, a missing value or a wrong type into the caller's fallback, a
 * zero or an empty list; writes create the key when needed and drop failures silently.
 */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <vexaburn.h>

#include "StandinRegistry.h"

namespace {

// Fallback must not be null, since it becomes a std::string. A stored empty text is returned as
// empty and does not bring the fallback.
std::string QueryText(HKEY key, const char* value, const char* fallback)
{
    char text[1024];
    DWORD type = 0;
    // Registry texts need not be stored with a terminator, so one byte is held back for the zero
    // set below. A value longer than 1023 bytes fails the query and gives the fallback.
    DWORD size = sizeof text - 1;
    if (RegQueryValueExA(key, value, 0, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return fallback;
    text[size] = 0;
    return text;
}

int QueryNumber(HKEY key, const char* value)
{
    DWORD number = 0;
    DWORD type = 0;
    DWORD size = sizeof number;
    if (RegQueryValueExA(key, value, 0, &type, reinterpret_cast<BYTE*>(&number), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return 0;
    return static_cast<int>(number);
}

}  // namespace

std::string StandinReadText(const char* value, const char* fallback)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, BURN_STANDIN_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return fallback;
    std::string text = QueryText(key, value, fallback);
    RegCloseKey(key);
    return text;
}

void StandinWriteNumber(const char* value, unsigned number)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, BURN_STANDIN_KEY, 0, 0, 0, KEY_WRITE, 0, &key, 0) != ERROR_SUCCESS)
        return;
    DWORD data = number;
    RegSetValueExA(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    RegCloseKey(key);
}

std::vector<StandinDevice> StandinReadDevices()
{
    std::vector<StandinDevice> devices;
    for (int index = 0;; ++index) {
        // The 16 extra bytes hold the backslash and the digits of any int.
        char path[sizeof BURN_STANDIN_DEVICES_KEY + 16];
        snprintf(path, sizeof path, "%s\\%d", BURN_STANDIN_DEVICES_KEY, index);
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            break;
        StandinDevice device;
        device.name = QueryText(key, "Name", "");
        // Flag i belongs to capability i of kBurnCapabilities; code that reads the flags relies on
        // this order.
        for (int i = 0; i < 6; ++i)
            device.flags[i] = QueryNumber(key, kBurnCapabilities[i].name);
        device.mediumSectors = static_cast<unsigned>(QueryNumber(key, "MediumSectors"));
        RegCloseKey(key);
        devices.push_back(device);
    }
    return devices;
}

namespace {

// The stand-ins' key or a key below it; 0 when it does not exist.
HKEY OpenStandinKey(const char* subkey, REGSAM access, bool create)
{
    std::string path = BURN_STANDIN_KEY;
    if (subkey && *subkey)
        path += std::string("\\") + subkey;
    HKEY key = 0;
    // RegCreateKeyExA also creates the missing keys along the path. The caller closes the returned
    // key.
    LONG status = create ? RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, 0, 0, access, 0, &key, 0)
                         : RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, access, &key);
    return status == ERROR_SUCCESS ? key : 0;
}

}  // namespace

// A stored number can equal the fallback; only found tells the two cases apart. It is set false
// first, so the early returns leave it right.
unsigned StandinReadNumber(const char* subkey, const char* value, unsigned fallback, bool* found)
{
    if (found)
        *found = false;
    HKEY key = OpenStandinKey(subkey, KEY_READ, false);
    if (!key)
        return fallback;
    DWORD number = 0, type = 0, size = sizeof number;
    LONG status = RegQueryValueExA(key, value, 0, &type, reinterpret_cast<BYTE*>(&number), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_DWORD)
        return fallback;
    if (found)
        *found = true;
    return number;
}

std::string StandinReadSubkeyText(const char* subkey, const char* value, const char* fallback)
{
    HKEY key = OpenStandinKey(subkey, KEY_READ, false);
    if (!key)
        return fallback;
    std::string text = QueryText(key, value, fallback);
    RegCloseKey(key);
    return text;
}

// found must not be null. A value that exists but holds no strings gives an empty list with found
// true.
std::vector<std::string> StandinReadList(const char* subkey, const char* value, bool* found)
{
    std::vector<std::string> items;
    *found = false;
    HKEY key = OpenStandinKey(subkey, KEY_READ, false);
    if (!key)
        return items;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, value, 0, &type, 0, &size) == ERROR_SUCCESS && type == REG_MULTI_SZ) {
        // Two zero bytes beyond the stored size end the list even if the value lacks its own
        // terminators. The walk below stops at the first empty string: "a", 0, "b", 0, 0 gives "a"
        // and "b".
        std::vector<char> data(size + 2, 0);
        if (RegQueryValueExA(key, value, 0, &type, reinterpret_cast<BYTE*>(data.data()), &size) == ERROR_SUCCESS) {
            *found = true;
            for (const char* item = data.data(); *item; item += strlen(item) + 1)
                items.push_back(item);
        }
    }
    RegCloseKey(key);
    return items;
}

void StandinWriteSubkeyText(const char* subkey, const char* value, const std::string& text)
{
    HKEY key = OpenStandinKey(subkey, KEY_WRITE, true);
    if (!key)
        return;
    // The size of a REG_SZ value includes its terminating zero, hence the + 1.
    RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
    RegCloseKey(key);
}
