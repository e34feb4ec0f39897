// A Windows Media profile as the profile manager holds it: its name,
// description and streams, parsed strictly from the XML profile text the
// program writes (".prx" form). Every attribute the format lists must be
// there; every one whose value is read must hold a value of its kind.
//
//   WmProfileRecord profile;
//   std::string why;
//   if (!ParseWmProfileText(text, &profile, &why)) ...   // why: which element or attribute
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct WmStreamRecord {
    bool audio = false;
    WORD streamNumber = 0;
    std::wstring streamName;
    std::wstring connectionName;
    DWORD bitrate = 0;
    DWORD bufferWindow = 0;
    GUID majortype = {};
    GUID subtype = {};
    BOOL fixedSizeSamples = FALSE;
    BOOL temporalCompression = FALSE;
    ULONG sampleSize = 0;
    // Audio: the WAVEFORMATEX fields and the codec's extra bytes.
    WORD formatTag = 0;
    WORD channels = 0;
    DWORD samplesPerSec = 0;
    DWORD avgBytesPerSec = 0;
    WORD blockAlign = 0;
    WORD bitsPerSample = 0;
    std::vector<BYTE> codecData;
    // Video: the picture and its timing.
    LONG width = 0;
    LONG height = 0;
    int64_t avgTimePerFrame = 0;  // 100 ns
    DWORD compression = 0;        // FourCC
    WORD bitCount = 0;
    DWORD maxKeyFrameSpacing = 0;
    DWORD quality = 0;
};

struct WmProfileRecord {
    DWORD version = 0;
    std::wstring name;
    std::wstring description;
    std::vector<WmStreamRecord> streams;
};

// False with the reason for text that is not such a profile.
bool ParseWmProfileText(const std::string& utf8, WmProfileRecord* profile, std::string* error);
bool ParseWmProfileText(const wchar_t* text, WmProfileRecord* profile, std::string* error);

// The profiles a profile manager offers for a system profile version
// (0x00040000, 0x00070000, 0x00080000, 0x00090000); empty for others.
const std::vector<WmProfileRecord>& SystemWmProfiles(DWORD version);
