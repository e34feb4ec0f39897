// Where the stand-in burn library learns what it offers: its own key under
// HKEY_CURRENT_USER, which tests (or a user trying the program without a
// burner) fill beforehand.
//
//   HKCU\SOFTWARE\Tervalis\vexaBurn
//     EngineVersion, LibraryVersion   REG_SZ: GetVersion's two texts
//     UseInternal                     REG_DWORD: written by SetUseInternal
//     Devices\0, Devices\1, ...       one key per device, numbered from 0
//                                     without gaps (the first missing
//                                     number ends the list):
//       Name                          REG_SZ
//       WriteCDR ... WriteDVDPLUSRW   REG_DWORD, missing = 0
//
// Without the key the library offers no device and the version texts below.
#pragma once

#include <string>
#include <vector>

#define BURN_STANDIN_KEY "SOFTWARE\\Tervalis\\vexaBurn"
#define BURN_STANDIN_DEVICES_KEY BURN_STANDIN_KEY "\\Devices"

struct StandinDevice {
    std::string name;
    int flags[6];  // in the order of kBurnCapabilities
};

// A text value of the key; fallback when missing or not a text.
std::string StandinReadText(const char* value, const char* fallback);
void StandinWriteNumber(const char* value, unsigned number);
std::vector<StandinDevice> StandinReadDevices();
