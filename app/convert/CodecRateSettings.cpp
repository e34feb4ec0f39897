/*
 * Stores rate-control values for the XviD and DivX codecs in the current user's registry. Each
 * writer opens or creates its key, sets its values and closes the key again. SetXviDConfig and
 * SetDivXConfig share one settings record, which a non-null argument replaces and a null one
 * reuses. SetDivXState leaves that record alone and writes a command line made by
 * FormatDivXCommand from its own arguments.
 */
#include "CodecRateSettings.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kXviDKey[] = "Software\\GNU\\XviD";
const char kDivXKey[] = "Software\\DivXNetworks\\DivX4Windows";
const char kDivXStateKey[] = "Software\\DivXNetworks\\DivX4Windows\\State";
// The codec builds that read the command line, each under its own name.
const char* const kDivXBuilds[] = {"b1571-CenterOfTheSun ", "06_01_01_01031_Tiger_WinCodec",
                                   "b1697-ThermonuclearFusion", "b1737-TwinTurbocharger"};

CodecRateSettings g_settings;

// Opens the key or creates it when absent; null on failure. The caller closes the handle.
HKEY CreateKey(const char* path, REGSAM access)
{
    HKEY key = nullptr;
    char keyClass[] = "config";
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, keyClass, REG_OPTION_NON_VOLATILE, access, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

void SetDword(HKEY key, const char* name, int32_t value)
{
    const DWORD v = static_cast<DWORD>(value);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}

std::wstring Wide(const char* text)
{
    // With length -1 the count includes the terminator: "abc" gives 4, so the string gets 3
    // characters. A failed conversion gives an empty string.
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring w(static_cast<size_t>(n > 0 ? n - 1 : 0), L'\0');
    if (n > 1)
        MultiByteToWideChar(CP_ACP, 0, text, -1, &w[0], n);
    return w;
}

// Text values the codec reads by length, without a terminating zero. The
// registry counts in a zero that directly follows the given bytes in
// memory, so the text is handed over with a non-zero character behind it
// that the count leaves out.
void SetUnterminated(HKEY key, const std::string& name, const char* text)
{
    std::wstring value = Wide(text);
    // Counted before the extra character is added: "enabled" is passed as 14 bytes while the
    // buffer holds 8 characters.
    const DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    value.push_back(L'#');
    RegSetValueExW(key, Wide(name.c_str()).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.data()), bytes);
}

void WriteBuild(HKEY key, const std::string& build, const char* command)
{
    SetUnterminated(key, build, command);
    // The suffix follows the name directly, so a trailing space in a build name stays inside the
    // value name, as in "b1571-CenterOfTheSun Artwork".
    SetUnterminated(key, build + "Artwork", "enabled");
}

}  // namespace

const CodecRateSettings& LastCodecRateSettings()
{
    return g_settings;
}

int SetXviDConfig(const CodecRateSettings* settings)
{
    HKEY key = CreateKey(kXviDKey, KEY_WRITE);
    if (!key)
        return -1;
    // Copied only once the key is open, so a failed call leaves the shared record as it was.
    if (settings)
        g_settings = *settings;
    SetDword(key, "mode", g_settings.mode);
    SetDword(key, "bitrate", g_settings.bitrate);
    SetDword(key, "desired_size", g_settings.desiredSize);
    SetDword(key, "use_2pass_bitrate", g_settings.use2passBitrate);
    // The stats path is stored with its terminator, within its 260 bytes.
    char stats[sizeof g_settings.statsFile + 1] = {};
    // The additional zero byte ends a path that fills all 260 bytes, which keeps strlen inside the
    // buffer.
    std::memcpy(stats, g_settings.statsFile, sizeof g_settings.statsFile);
    RegSetValueExA(key, "stats", 0, REG_SZ, reinterpret_cast<const BYTE*>(stats),
                   static_cast<DWORD>(std::strlen(stats) + 1));
    RegCloseKey(key);
    return 0;
}

int SetDivXConfig(const CodecRateSettings* settings)
{
    HKEY key = CreateKey(kDivXKey, KEY_WRITE);
    if (!key)
        return -1;
    if (settings)
        g_settings = *settings;
    SetDword(key, "VBR mode", g_settings.mode);
    SetDword(key, "Bitrate", g_settings.bitrate);
    RegCloseKey(key);
    return 0;
}

void FormatDivXCommand(int bitrate, int resolutionLevel, int vbrMode, char* text, int size)
{
    // The limits are exclusive: 3,000,000 gives level 3 and 3,000,001 gives level 4. A rate of
    // 2,500,000 with resolution level 2 has rate level 3, so the profile becomes 3.
    const int bitrateLevel = bitrate > 3000000 ? 4 : bitrate > 2000000 ? 3 : bitrate > 100000 ? 2 : 1;
    const int profile = resolutionLevel > bitrateLevel ? resolutionLevel : bitrateLevel;
    const int limited = bitrate > 4000000 ? 4000000 : bitrate;
    // Mode 1 and unlisted modes take the last form, which has no -dir part.
    const char* format = vbrMode == 0   ? "-bv1 %d -dir 'c:\\' -profile=%d -nf"
                         : vbrMode == 2 ? "-bvn1 %d -dir 'c:\\' -profile=%d -nf"
                         : vbrMode == 3 ? "-bvnn %d -dir 'c:\\' -profile=%d -nf"
                                        : "-bv1 %d -profile=%d -nf";
    // Longer text is cut to size - 1 characters, so size has to be at least 1 for a terminated
    // result.
    std::snprintf(text, static_cast<size_t>(size), format, limited, profile);
}

int SetDivXState(int bitrate, int resolutionLevel, int vbrMode)
{
    // Read access is needed as well, for the default value queried below.
    HKEY key = CreateKey(kDivXStateKey, KEY_READ | KEY_WRITE);
    if (!key)
        return -1;
    char command[128];
    FormatDivXCommand(bitrate, resolutionLevel, vbrMode, command, sizeof command);
    for (const char* build : kDivXBuilds)
        WriteBuild(key, build, command);
    // A further build the codec's installer named in the key's default value.
    char named[261] = {};
    // One byte less than the buffer, which leaves room for the terminator; a longer value makes
    // the query fail and is skipped.
    DWORD type = 0, size = 260;
    if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(named), &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
        // Registry text may be stored without a terminator, so one is set behind the bytes
        // returned.
        named[size < 260 ? size : 260] = '\0';
        // An empty name would make WriteBuild overwrite the key's default value itself.
        if (named[0])
            WriteBuild(key, named, command);
    }
    RegCloseKey(key);
    return 0;
}
