/*
 * Patches the merit inside a filter's registry data and registers one frame-rate filter in the
 * legacy category. SetFilterMerit turns the class id into text, appends it to the machine-wide
 * category path and, when SetFilterDataMerit fails there, to the per-user cache path.
 * SetFilterDataMerit reads the whole value, checks it, overwrites four bytes and writes the same
 * length back.
 */
#include "FilterMerit.h"

#include <cstring>
#include <string>

namespace {

const char kCategoryEntry[] = "CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance\\";
const char kDevenumCache[] = "Software\\Microsoft\\ActiveMovie\\devenum\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\";
const char kFrameRateEntry[] =
    "CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance\\{93714ED0-53F0-11D2-9EE6-006008039E37}";
const char kFrameRateClsid[] = "{93714ED0-53F0-11D2-9EE6-006008039E37}";

void SetText(HKEY key, const char* name, const char* text)
{
    // REG_SZ data counts its terminating zero, hence the + 1: the 38 characters of a class id are
    // stored as 39 bytes.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>(std::strlen(text) + 1));
}

}  // namespace

int SetFilterDataMerit(HKEY root, const char* path, unsigned long merit)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return -1;
    // A value longer than this buffer makes the query fail with ERROR_MORE_DATA, so the result
    // stays -1 and the value is left alone.
    BYTE data[1024];
    DWORD type = 0, size = sizeof data;
    int result = -1;
    if (RegQueryValueExA(key, "FilterData", nullptr, &type, data, &size) == ERROR_SUCCESS && type == REG_BINARY &&
        size >= 16) {
        DWORD version = 0;
        std::memcpy(&version, data, 4);
        if (version == 2) {
            const DWORD m = merit;
            std::memcpy(data + 4, &m, 4);
            if (RegSetValueExA(key, "FilterData", 0, REG_BINARY, data, size) == ERROR_SUCCESS)
                result = 0;
        }
    }
    RegCloseKey(key);
    return result;
}

int SetFilterMerit(CLSID clsid, unsigned long merit)
{
    LPOLESTR wide = nullptr;
    if (FAILED(StringFromCLSID(clsid, &wide)) || !wide)
        return -1;
    char text[64] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    // StringFromCLSID allocates the text for its caller, who frees it once converted.
    CoTaskMemFree(wide);
    if (SetFilterDataMerit(HKEY_CLASSES_ROOT, (std::string(kCategoryEntry) + text).c_str(), merit) == 0)
        return 0;
    return SetFilterDataMerit(HKEY_CURRENT_USER, (std::string(kDevenumCache) + text).c_str(), merit);
}

bool RegisterFrameRateConverter()
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, kFrameRateEntry, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    SetText(key, "CLSID", kFrameRateClsid);
    SetText(key, "FriendlyName", "Frame Rate Converter");
    RegCloseKey(key);
    return true;
}
