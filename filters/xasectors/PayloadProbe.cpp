// What the sectors of a CD-XA file carry: a container signature at the
// start of one of the first sector payloads (the sectors before it, such as
// a Video CD track's empty lead-in, are dropped), else the check bytes that
// other filters registered for the stream major type.
#include "CdxaSectorStream.h"

#include <uuids.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The key of the stream major type; each subkey is named by a subtype and holds its check-byte
// patterns as values.
const char kCheckBytesKey[] = "Media Type\\{e436eb83-524f-11ce-9f53-0020af0ba770}";

// {57428EC6-C2B2-44A2-AA9C-28F0B6A5C48E}
const GUID kRealMedia = {0x57428EC6, 0xC2B2, 0x44A2, {0xAA, 0x9C, 0x28, 0xF0, 0xB6, 0xA5, 0xC4, 0x8E}};

// Knows upper-case digits only, so ParseHexBytes raises its text to upper case first.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

// A null text counts as empty and an odd last digit is dropped. A pair with a bad character writes
// nothing and ends the parse: "52 49" has room for two bytes and gives 0x52, 0.
std::vector<BYTE> ParseHexBytes(const char* text)
{
    std::string t = text ? text : "";
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!t.empty() && blank(t.back()))
        t.pop_back();
    size_t lead = 0;
    while (lead < t.size() && blank(t[lead]))
        ++lead;
    t.erase(0, lead);
    for (char& c : t)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    std::vector<BYTE> out(t.size() / 2, 0);
    for (size_t i = 0; i + 1 < t.size() && i / 2 < out.size(); i += 2) {
        const int hi = HexDigit(t[i]), lo = HexDigit(t[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        out[i / 2] = BYTE(hi * 16 + lo);
    }
    return out;
}

// A name of more than 63 characters does not fit the buffer, so the conversion fails and GUID_NULL
// comes back.
GUID GuidFromKeyName(const char* name)
{
    wchar_t wide[64] = {};
    GUID g = GUID_NULL;
    if (name && MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 64) > 0 && FAILED(CLSIDFromString(wide, &g)))
        g = GUID_NULL;
    return g;
}

// Expects position_ and startSector_ to be 0, as OpenWith leaves them: each full Read then
// advances by exactly one sector payload, and i is the sector that block came from. A short read
// ends the search early. The registered patterns get their turn only when no sector showed a known
// signature.
bool CdxaSectorStream::ProbePayload()
{
    subtype_ = GUID_NULL;
    BYTE block[kPayload];
    DWORD got = 0;
    Read(block, kPayload, FALSE, &got);
    for (int i = 0; got == DWORD(kPayload) && i < kProbeSectors; ++i) {
        const LONGLONG lead = LONGLONG(i) * kPayload;
        if (block[0] == 0 && block[1] == 0 && block[2] == 1 && block[3] == 0xBA) {
            // Position 0 will now mean sector i, so the payload before it comes off the size: for
            // i = 150 that is 348600 bytes.
            size_ -= lead;
            startSector_ = i;
            // The byte after the pack start code tells the versions apart: MPEG-2 begins with bits
            // 01 and has a marker at 0x04, MPEG-1 begins with 0010 and has a marker at 0x01. A
            // pack that fits neither ends the whole probe, without trying the registered patterns.
            if ((block[4] & 0xC4) == 0x44)
                subtype_ = MEDIASUBTYPE_MPEG2_PROGRAM;
            else if ((block[4] & 0xF1) == 0x21)
                subtype_ = MEDIASUBTYPE_MPEG1System;
            else
                return false;
            return true;
        }
        if (std::memcmp(block, ".RMF", 4) == 0) {
            size_ -= lead;
            startSector_ = i;
            subtype_ = kRealMedia;
            return true;
        }
        if (std::memcmp(block, "RIFF", 4) == 0 && std::memcmp(block + 8, "AVI ", 4) == 0) {
            size_ = std::min<LONGLONG>(size_, LONGLONG(ReadLE32(block + 4)) + 8);
            startSector_ = i;
            subtype_ = MEDIASUBTYPE_Avi;
            return true;
        }
        if ((std::memcmp(block + 4, "ftyp", 4) == 0 && std::memcmp(block + 8, "isom", 4) == 0 &&
             std::memcmp(block + 16, "mp41", 4) == 0) ||
            std::memcmp(block + 4, "mdat", 4) == 0 || std::memcmp(block + 4, "moov", 4) == 0) {
            size_ -= lead;
            startSector_ = i;
            subtype_ = MEDIASUBTYPE_QTMovie;
            return true;
        }
        Read(block, kPayload, FALSE, &got);
    }
    return MatchRegisteredPatterns();
}

// Splits the text at commas and reads the fields in fours: offset, count, mask, value. All groups
// must match, with no field left over: "0,4,,52494646,8,4,,43445841" has 8 fields and needs 2
// matches, while a trailing comma after one group makes 5 fields and can never match. Moves
// position_, which OpenWith resets afterwards.
bool CdxaSectorStream::MatchValue(const char* text)
{
    std::vector<std::string> fields;
    std::string field;
    for (const char* p = text;; ++p) {
        if (*p == ',' || *p == 0) {
            fields.push_back(field);
            field.clear();
            if (*p == 0)
                break;
        } else {
            field += *p;
        }
    }
    int matched = 0;
    for (size_t f = 0; f + 3 < fields.size(); f += 4) {
        const long offset = std::strtol(fields[f].c_str(), nullptr, 10);
        const long count = std::strtol(fields[f + 1].c_str(), nullptr, 10);
        std::vector<BYTE> mask = ParseHexBytes(fields[f + 2].c_str());
        const std::vector<BYTE> value = ParseHexBytes(fields[f + 3].c_str());
        // A group skipped here or below stays uncounted, which makes the final comparison fail for
        // the whole text.
        if (count <= 0 || count > kPayload || value.size() != size_t(count))
            continue;
        if (offset < 0 || SetPointer(offset) != S_OK) {
            // A negative offset counts back from the end: -128 in a payload of 4648 bytes starts
            // at 4520.
            if (SetPointer(size_ + offset) != S_OK)
                continue;
        }
        std::vector<BYTE> bytes(size_t(count), 0);
        DWORD got = 0;
        Read(bytes.data(), DWORD(count), FALSE, &got);
        if (got != DWORD(count))
            continue;
        // An empty or short mask is filled up with 0xFF, so bytes without a mask must match in
        // full. The mask is applied to the data only, so a value bit outside it must be 0.
        mask.resize(size_t(count), 0xFF);
        bool same = true;
        for (long k = 0; k < count && same; ++k)
            same = BYTE(bytes[size_t(k)] & mask[size_t(k)]) == value[size_t(k)];
        if (same)
            ++matched;
    }
    // Every field ends at a comma or at the end of the text.
    return matched >= 1 && size_t(matched) * 4 == fields.size();
}

// Walks the subkeys in registry order and takes the first pattern that matches; the subkey's name
// then becomes the subtype. Patterns of one subkey are alternatives, while the groups inside a
// pattern must all hold.
bool CdxaSectorStream::MatchRegisteredPatterns()
{
    HKEY table = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kCheckBytesKey, 0, KEY_READ, &table) != ERROR_SUCCESS)
        return false;
    bool found = false;
    char name[256];
    for (DWORD index = 0; !found; ++index) {
        // The call overwrites length with the length of the name found, so it is set anew for each
        // subkey.
        DWORD length = sizeof name;
        if (RegEnumKeyExA(table, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY sub = nullptr;
        if (RegOpenKeyExA(table, name, 0, KEY_READ, &sub) != ERROR_SUCCESS)
            continue;
        // Values are named "0", "1", "2" and so on, and the first one missing ends the subkey. So
        // does one that is no string, does not fit 256 bytes or lacks its terminating zero, which
        // MatchValue needs to find the end.
        for (int v = 0; !found; ++v) {
            char valueName[16];
            std::snprintf(valueName, sizeof valueName, "%d", v);
            char text[256];
            DWORD type = 0, bytes = sizeof text;
            if (RegQueryValueExA(sub, valueName, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes) !=
                    ERROR_SUCCESS ||
                (type != REG_SZ && type != REG_EXPAND_SZ) || bytes == 0 || text[bytes - 1] != 0)
                break;
            if (MatchValue(text)) {
                subtype_ = GuidFromKeyName(name);
                found = true;
            }
        }
        RegCloseKey(sub);
    }
    RegCloseKey(table);
    return found;
}
