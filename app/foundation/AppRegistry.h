// The program's registry values: switches under the program's root key
// (an administrator presets them in HKEY_LOCAL_MACHINE, a user overrides
// them in HKEY_CURRENT_USER; written to HKEY_CURRENT_USER), read and written
// through the foundation's settings access.
//
//   if (AppRegGetInt(REGVAL_LOG_INFO, 1)) ...
//   char lang[8]; if (AppRegGetString(REGVAL_LANG, lang, sizeof(lang)) == 0) ...
//   AppRegSetString(REGVAL_LANG, "de");
#pragma once

#include <windows.h>

// The root key of the program's values (HKCU, then HKLM); an edition may
// put another root here at start-up, before anything reads a value.
extern char g_AppRegistryRoot[200];
#define APP_REGISTRY_ROOT_DEFAULT "SOFTWARE\\Tervalis\\Morvantix-Pro"

// The values in use (name: type, default where it is read).
#define REGVAL_LANG "Lang"                                     // text: "en", "de"; none or "" = thread locale
#define REGVAL_USE_WM_SOURCE "UseWMSource"                     // int, 0
#define REGVAL_AUDIO_VIDEO_OFFSET "AudioVideoOffset"           // int, 0
#define REGVAL_LOG_ERROR_MESSAGE_BOXES "LogErrorMessageBoxes"  // int, 1
#define REGVAL_LOG_INFO "LogInfo"                              // int, 1
#define REGVAL_DSHOW_MUX "DshowMux"                            // int, the option's value
#define REGVAL_INTERNAL_RESAMPLING "InternalResampling"        // int, 1
#define REGVAL_ALLOW_48KHZ_VCD "Allow48kHzVCD"                 // int, 0
#define REGVAL_USE_NULL_FILTER "UseNullFilter"                 // int, the caller's
#define REGVAL_LOG_BURN "LogBurn"                              // int, 0

// REG_DWORD: its number; REG_SZ: the number its text starts with; the
// default for a missing value, another type or data over 512 bytes. The
// first of the two keys that opens is the only one asked.
int AppRegGetInt(const char* name, int defaultValue);
// 0 when the value was copied into buffer (size bytes) and terminated
// there; -1 when it is missing or does not fit.
int AppRegGetString(const char* name, char* buffer, DWORD size);
// 0 on success, -1 when the key cannot be opened or created or the value
// not written.
int AppRegSetString(const char* name, const char* text);
// Removes the user's value; 0 when it is gone (also when there was none).
int AppRegDeleteValue(const char* name);
