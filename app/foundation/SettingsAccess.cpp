/*
 * Reads and writes registry settings; each setting function opens its key and closes it again
 * before returning. Text reads go through QueryText, which makes sure that the buffer is
 * terminated, while integer reads accept both number and text values. vexaSpecialFolder takes its
 * path from the registry or from a function pointer that LoadShFolder stores, and puts a fixed
 * folder in its place on failure.
 */
#include "SettingsAccess.h"

#include <cstdlib>
#include <cstring>

#include "DebugTrace.h"
#include "RegistryKeys.h"

namespace {

// Data of at most this many bytes is read for an integer setting.
const DWORD kSettingBufferSize = 512;

// Reads a value into buffer and makes sure the text is terminated inside
// it: a stored text without its NUL gets one when there is room, and fails
// when there is none, so no caller reads past the buffer.
bool QueryText(HKEY key, const char* name, char* buffer, DWORD* size)
{
    if (!buffer || !size || *size == 0)
        return false;
    DWORD capacity = *size;
    DWORD stored = capacity;
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &stored) != ERROR_SUCCESS)
        return false;
    // Testing for zero first keeps stored - 1 from wrapping. Three bytes "abc" in a buffer of 8
    // get a NUL at index 3 and report size 3; eight bytes without a NUL fail.
    if (stored == 0 || buffer[stored - 1] != 0) {
        if (stored >= capacity)
            return false;
        buffer[stored] = 0;
    }
    *size = stored;
    return true;
}

typedef HRESULT(WINAPI* SHGetFolderPathAProc)(HWND, int, HANDLE, DWORD, LPSTR);
// Set by LoadShFolder, and called only after that has returned 0.
SHGetFolderPathAProc g_SHGetFolderPathA = nullptr;

}  // namespace

int GetSettingInt(const char* key, const char* name, int defaultValue)
{
    HKEY opened = OpenUserThenMachineKey(key);
    if (!opened)
        return defaultValue;
    // One byte more than is read, so that a text is always terminated.
    BYTE data[kSettingBufferSize + 1] = {};
    DWORD type = 0;
    DWORD size = kSettingBufferSize;
    LONG status = RegQueryValueExA(opened, name, nullptr, &type, data, &size);
    RegCloseKey(opened);
    if (status != ERROR_SUCCESS)
        return defaultValue;
    if (type == REG_SZ)
        return std::atoi(reinterpret_cast<const char*>(data));
    // data need not be aligned for a DWORD, hence the copy. A REG_DWORD stored with fewer than
    // four bytes gives the default.
    if (type == REG_DWORD && size >= sizeof(DWORD)) {
        DWORD value;
        std::memcpy(&value, data, sizeof(value));
        return static_cast<int>(value);
    }
    return defaultValue;
}

void SetSettingInt(const char* key, const char* name, DWORD value)
{
    HKEY opened = OpenOrCreateUserKey(key);
    if (!opened)
        return;
    RegSetValueExA(opened, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(opened);
}

int GetSettingString(const char* key, const char* name, char* buffer, DWORD* size)
{
    HKEY opened = OpenUserThenMachineKey(key);
    if (!opened)
        return -1;
    bool read = QueryText(opened, name, buffer, size);
    RegCloseKey(opened);
    return read ? 0 : -1;
}

int SetSettingString(const char* key, const char* name, const char* text)
{
    // A null text is stored as an empty one, a single NUL byte.
    if (!text)
        text = "";
    HKEY opened = OpenOrCreateUserKey(key);
    if (!opened)
        return -1;
    LONG status = RegSetValueExA(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                 static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(opened);
    return status == ERROR_SUCCESS ? 0 : -1;
}

int DeleteSetting(const char* key, const char* name)
{
    HKEY opened = nullptr;
    // Only the right to set values is asked for and the key is not created: a missing key means
    // that there is nothing to delete.
    LONG status = RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_SET_VALUE, &opened);
    if (status == ERROR_FILE_NOT_FOUND)
        return 0;
    if (status != ERROR_SUCCESS)
        return -1;
    status = RegDeleteValueA(opened, name);
    RegCloseKey(opened);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? 0 : -1;
}

int RegReadString(HKEY root, const char* key, const char* name, char* buffer, DWORD size)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return -1;
    // size is this function's own copy, so the caller does not learn the stored length.
    bool read = QueryText(opened, name, buffer, &size);
    RegCloseKey(opened);
    return read ? 0 : -1;
}

int LoadShFolder()
{
    // Each binding loads the library again; it stays loaded.
    HMODULE library = LoadLibraryA("shfolder.dll");
    if (!library)
        return 1;
    g_SHGetFolderPathA =
        reinterpret_cast<SHGetFolderPathAProc>(reinterpret_cast<void*>(GetProcAddress(library, "SHGetFolderPathA")));
    if (!g_SHGetFolderPathA) {
        DbgLog((LOG_TRACE, 1, "vexaSpecialFolder: shfolder.dll not found"));
        return 2;
    }
    return 0;
}

int vexaSpecialFolder(int folderId, char* out)
{
    if (!out)
        return -1;
    int result;
    if (folderId == 43 /* CSIDL_PROGRAM_FILES_COMMON */) {
        result = RegReadString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "CommonFilesDir",
                               out, 220);
    } else if (LoadShFolder() != 0) {
        result = 1;
    } else {
        // S_OK is 0, so any other HRESULT, S_FALSE included, leads to the fallback below.
        result = static_cast<int>(g_SHGetFolderPathA(nullptr, folderId, nullptr, 0, out));
    }
    // Replaces whatever a failed read left in out. Only the result tells this fallback from a
    // folder that really is C:\.
    if (result != 0)
        std::strcpy(out, "C:\\");
    DbgLog((LOG_TRACE, 2, "vexaSpecialFolder:  %s", out));
    return result;
}
