// Configuration values of a filter module: integers and texts under one
// registry key path per process (read from the current user's hive, else
// the machine's; written to the current user's). A module exports these
// functions by their plain names through its .def file.
#pragma once

extern "C" {
// Integer value, or the default when missing.
int vexaPeg_GetConfigValue(const char* name, int defaultValue);
// Writes the value as a DWORD; returns it.
int vexaPeg_SetConfigValue(const char* name, int value);
// 0 with the text in buffer, -1 when the value cannot be read.
int vexaPeg_GetConfigString(const char* name, char* buffer, int bufferSize);
// 0 on success, -1 on failure.
int vexaPeg_SetConfigString(const char* name, const char* text);
// Makes path the settings key of the process: 0, or -1 (key unchanged) for
// a null path or one longer than ConfigKeyCapacity - 1 characters.
int vexaPeg_SetAppKey(const char* path);
}

namespace config {

const int ConfigKeyCapacity = 256;
extern const char* const DefaultConfigKey;  // SOFTWARE\Tervalis\vexaPEG

// The key in use, copied into buffer (ConfigKeyCapacity bytes).
void CurrentConfigKey(char* buffer);

// Holds the lock of the settings key (recursive): a module's class factory
// keeps it across construction and the key choice, so that creations on
// several threads each read their constructor values under the default key
// and leave the key of their own host, never one half-written.
class ConfigKeyLock {
public:
    ConfigKeyLock();
    ~ConfigKeyLock();
    ConfigKeyLock(const ConfigKeyLock&) = delete;
    ConfigKeyLock& operator=(const ConfigKeyLock&) = delete;
};

}  // namespace config
