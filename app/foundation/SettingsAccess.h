// Registry settings of the program and of the platform.
//
// Values live under a key the caller names (the program's own values go
// through AppRegistry.h: AppRegGetInt and its kin). Reading looks in
// HKEY_CURRENT_USER; HKEY_LOCAL_MACHINE is consulted only when the user has
// no such key at all (a user key without the value gives the default).
// Writing goes to HKEY_CURRENT_USER, creating the key: integers as
// REG_DWORD, texts as REG_SZ with their terminating NUL.
//
//   int n = GetSettingInt("SOFTWARE\\Tervalis\\Morvantix-Pro", "LogInfo", 1);
//   SetSettingString(key, "Lang", "en");
//   char text[64]; DWORD size = sizeof(text);
//   if (GetSettingString(key, "Lang", text, &size) == 0) ...   // terminated
//
// All functions are safe to call from several threads at once.
#pragma once

#include <windows.h>

// REG_DWORD: the value; REG_SZ: its leading decimal number (atoi); the
// default for a missing key or value, any other type, or data longer than
// 512 bytes.
int GetSettingInt(const char* key, const char* name, int defaultValue);
void SetSettingInt(const char* key, const char* name, DWORD value);
// 0 when the value was read into buffer and is terminated there (*size in:
// the buffer's bytes, out: the bytes stored); -1 otherwise (no key, no
// value, a buffer too small for the value and its terminator).
int GetSettingString(const char* key, const char* name, char* buffer, DWORD* size);
// 0 on success, -1 on failure.
int SetSettingString(const char* key, const char* name, const char* text);
// Removes the user's value (the machine's stays); 0 when it is gone, also
// when there was none.
int DeleteSetting(const char* key, const char* name);
// The value under root\key into buffer (size bytes, terminated); 0 on
// success, -1 when the key or the value cannot be read or does not fit.
int RegReadString(HKEY root, const char* key, const char* name, char* buffer, DWORD size);

// A shell folder's path into out (MAX_PATH bytes). 43 (the common program
// files) comes from the registry ("CommonFilesDir"); any other id from the
// shell folder library. The result is 0 on success, else the failure code,
// and out is then "C:\". Writes "vexaSpecialFolder:  %s" to the trace.
int vexaSpecialFolder(int folderId, char* out);
// Binds "SHGetFolderPathA" of "shfolder.dll": 0 bound, 1 no library, 2 no
// such entry.
int LoadShFolder();
