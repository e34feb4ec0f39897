#include <windows.h>

#include <stdio.h>

#include <vexaburn.h>

#include "StandinRegistry.h"

namespace {

std::string QueryText(HKEY key, const char* value, const char* fallback)
{
    char text[1024];
    DWORD type = 0;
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
        char path[sizeof BURN_STANDIN_DEVICES_KEY + 16];
        snprintf(path, sizeof path, "%s\\%d", BURN_STANDIN_DEVICES_KEY, index);
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            break;
        StandinDevice device;
        device.name = QueryText(key, "Name", "");
        for (int i = 0; i < 6; ++i)
            device.flags[i] = QueryNumber(key, kBurnCapabilities[i].name);
        RegCloseKey(key);
        devices.push_back(device);
    }
    return devices;
}
