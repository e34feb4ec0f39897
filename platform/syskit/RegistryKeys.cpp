/*
 * Opens registry keys by path under the user's or the machine's root; the caller closes the
 * returned handle with RegCloseKey.
 */
#include "RegistryKeys.h"

HKEY OpenUserThenMachineKey(const char* key)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened) == ERROR_SUCCESS)
        return opened;
    // Reached only when the user's key does not open; a value missing from that key does not lead
    // here.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &opened) == ERROR_SUCCESS)
        return opened;
    return nullptr;
}

HKEY OpenOrCreateUserKey(const char* key)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_ALL_ACCESS, &opened) == ERROR_SUCCESS)
        return opened;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &opened,
                        nullptr) == ERROR_SUCCESS)
        return opened;
    return nullptr;
}
