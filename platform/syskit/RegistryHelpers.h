// Registry access of the filter modules: read from the current user's key,
// else from the machine's; write to the current user's.
#pragma once

extern "C" {
// The value as an integer (REG_DWORD, or the leading decimal number of a
// REG_SZ), or the default when the first key that opens lacks it.
int getRegistryKeyInt(const char* key, const char* name, int defaultValue);
// Writes a REG_DWORD; returns the value whether or not the write worked.
int setRegistryKeyInt(const char* key, const char* name, int value);
// Reads the value into the buffer; 0 on success, -1 otherwise. On success
// the buffer always holds a terminated text.
int getRegistryKeyString(const char* key, const char* name, char* buffer, int bufferSize);
// Writes a REG_SZ; 0 on success, -1 on failure.
int setRegistryKeyString(const char* key, const char* name, const char* text);
}
