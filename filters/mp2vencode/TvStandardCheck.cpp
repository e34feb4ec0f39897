/*
 * Builds the settings key that registry reads go through and picks PAL or NTSC from the time zone,
 * with a value under that same key taking precedence.
 */
#include "TvStandardCheck.h"

#include <stdio.h>
#include <string.h>

#include "DebugTrace.h"
#include "RegistryHelpers.h"

namespace {

const char kBase[] = "SOFTWARE\\Tervalis\\vexaPEG";
const size_t kSubkeyMax = 199;

char g_subkey[kSubkeyMax + 1] = "CodecSettings";
// Must match kBase joined with the initial g_subkey, because it is used as it stands until a
// subkey is set.
char g_key[256] = "SOFTWARE\\Tervalis\\vexaPEG\\CodecSettings";

LONG SystemBias()
{
    TIME_ZONE_INFORMATION zone;
    if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID)
        return 0;
    return zone.Bias;
}

M2vTimeZoneBiasReader g_biasReader = SystemBias;

const char* TvName(int mode)
{
    return mode == 0 ? "PAL" : mode == 1 ? "NTSC" : "unknown";
}

}  // namespace

const char* M2vSettingsKey()
{
    return g_key;
}

void M2vSetSettingsSubkey(const char* subkey)
{
    if (!subkey)
        return;
    // Formatting g_subkey into itself would be an overlapping copy, which snprintf does not allow.
    if (subkey != g_subkey)
        snprintf(g_subkey, sizeof g_subkey, "%s", subkey);
    snprintf(g_key, sizeof g_key, "%s\\%s", kBase, g_subkey);
}

void M2vSetTimeZoneBiasReader(M2vTimeZoneBiasReader reader)
{
    g_biasReader = reader ? reader : SystemBias;
}

extern "C" int qorvSystemCheckPalOrNtsc(void)
{
    // Division drops the remainder: a bias of 300 gives 5 and NTSC, while 210 gives 3 and stays
    // PAL.
    const int hours = (int)(g_biasReader() / 60);
    int mode = hours > 3 ? 1 : 0;
    const int forced = getRegistryKeyInt(g_key, "TVStandard", -1);
    if (forced >= 0) {
        mode = forced;
        DbgLog((LOG_TRACE, 0, "qorvSystemCheck: RegistryOverride TVMode = %d (%s)", forced, TvName(forced)));
    }
    DbgLog((LOG_TRACE, 0, "qorvSystemCheck: TimeZone %d: Setting TVMode %s", hours, TvName(mode)));
    return mode;
}
