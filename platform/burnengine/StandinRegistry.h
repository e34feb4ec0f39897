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
//       MediumSectors                 REG_DWORD: 2048-byte sectors of the
//                                     blank medium in it; missing: a
//                                     single-layer DVD when a DVD flag is
//                                     set, else a 700 MB CD
//
// The virtual recorder (recorder/VirtualRecorder.h) that every burning
// stand-in writes through reads further values:
//     DiscFolder                      REG_SZ: the folder that receives the
//                                     "disc", the burned files under their
//                                     own names; missing: nothing burns
//     WriteError                      REG_DWORD: non-zero makes every burn
//                                     fail half-way with a write error
//     ProgramLog                      REG_SZ: the file VexaBurn.exe appends
//                                     its arguments to; missing: VexaBurn.log
//                                     beside the program
//     Nero\...                        the NeroAPI stand-in's test mode
//                                     (platform/neroapi/NeroScript.h)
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
    unsigned mediumSectors;  // 0 when the key names none
};

// A text value of the key; fallback when missing or not a text.
std::string StandinReadText(const char* value, const char* fallback);
void StandinWriteNumber(const char* value, unsigned number);
std::vector<StandinDevice> StandinReadDevices();

// A number value of the key (or of a key below it, subkey 0 for the key
// itself); fallback when missing or not a number, and found (when given)
// tells which.
unsigned StandinReadNumber(const char* subkey, const char* value, unsigned fallback, bool* found = 0);
// A text value of a key below the stand-ins' key; fallback when missing.
std::string StandinReadSubkeyText(const char* subkey, const char* value, const char* fallback);
// The strings of a REG_MULTI_SZ value below the key; found false when the
// value is missing.
std::vector<std::string> StandinReadList(const char* subkey, const char* value, bool* found);
void StandinWriteSubkeyText(const char* subkey, const char* value, const std::string& text);
