// The module's settings key and the check that decides whether defaults
// follow PAL or NTSC.
#pragma once

#include <windows.h>

// The process-wide settings key, "SOFTWARE\Tervalis\vexaPEG\<subkey>"
// (subkey "CodecSettings" until a capture settings object names another).
const char* M2vSettingsKey();
// Replaces the subkey (cut to 199 characters) and rebuilds the key; a null
// subkey keeps the current one.
void M2vSetSettingsSubkey(const char* subkey);

// Where the check reads the time-zone bias (minutes to add to local time
// for UTC); null restores the system's.
typedef LONG (*M2vTimeZoneBiasReader)();
void M2vSetTimeZoneBiasReader(M2vTimeZoneBiasReader reader);

extern "C" {
// 0 PAL, 1 NTSC: NTSC west of UTC-3, unless "TVStandard" (0 or more) under
// the settings key says otherwise.
int qorvSystemCheckPalOrNtsc(void);
}
