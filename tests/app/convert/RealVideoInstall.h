// The RealVideo converter's installation as the tests need it: the
// registry value the profile's installation search reads, and the suite's
// registration of realvidenc.dll in a private user hive whose settings let
// the converter's own dialog pass without a window.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "PrivateHive.h"

namespace realvideotest {

// "InstallDirectory" of SOFTWARE\RealNetworks\<version> under root.
inline void SetInstallFolder(HKEY root, const char* version, const std::string& folder)
{
    HKEY key;
    const std::string name = std::string("SOFTWARE\\RealNetworks\\") + version;
    RegCreateKeyExA(root, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExA(key, "InstallDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);
}

struct UnattendedRealVideo {
    std::string installed;  // empty when realvidenc.dll is not registered
    std::unique_ptr<PrivateHive> hive;
    UnattendedRealVideo()
    {
        char folder[MAX_PATH] = {};
        DWORD size = sizeof folder - 1;
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\RealNetworks\\RealProducer Basic\\11.0", 0, KEY_READ, &key) ==
            ERROR_SUCCESS) {
            RegQueryValueExA(key, "InstallDirectory", nullptr, nullptr, reinterpret_cast<BYTE*>(folder), &size);
            RegCloseKey(key);
        }
        installed = folder;
        hive.reset(new PrivateHive(HKEY_CURRENT_USER));
        if (!installed.empty())
            SetInstallFolder(HKEY_CURRENT_USER, "RealProducer Basic\\11.0", installed);
        RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Tervalis\\realvidenc", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr);
        DWORD zero = 0;
        RegSetValueExA(key, "ShowSettings", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero);
        RegCloseKey(key);
    }
};

}  // namespace realvideotest
