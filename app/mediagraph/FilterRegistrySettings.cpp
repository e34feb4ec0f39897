/*
 * Stores a DWORD zero under a per-user registry key, which is created on demand; the result
 * depends on opening the key, not on the write that follows.
 */
#include "FilterRegistrySettings.h"

#include <windows.h>

namespace {
const char kSplitterKey[] = "Software\\MainConcept\\DirectShow\\MPEGSplitter";
}

bool SetSplitterFastSeeking()
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSplitterKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    DWORD off = 0;
    RegSetValueExA(key, "FastSeeking", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof(off));
    RegCloseKey(key);
    return true;
}
