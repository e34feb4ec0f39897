/*
 * Writes, compares and removes the InprocServer32 registration of COM classes under
 * HKEY_CLASSES_ROOT. A class id becomes a key path, the server named there is read back, and its
 * bare file name is compared, ignoring case, with that of the given module. A module registered
 * from another folder therefore still counts as the same one. With Claim::WhereAbsent that
 * comparison decides whether RegisterServer and UnregisterServer touch the registry; with
 * Claim::Always they skip it.
 */
#include "ServerRegistration.h"

#include <olectl.h>

#include <string>

namespace comserver {

namespace {

// A GUID in braces is 38 characters plus the terminator, so 40 is enough; it is plain ASCII, so
// the code page conversion loses nothing.
std::string ClassKey(const CLSID& clsid)
{
    WCHAR wide[40] = {};
    StringFromGUID2(clsid, wide, 40);
    char narrow[40] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr);
    return std::string("CLSID\\") + narrow;
}

std::string ModulePath(HMODULE module)
{
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
    // A result of MAX_PATH means the path was cut, so it is rejected like a failure and callers
    // get an empty string.
    return n > 0 && n < MAX_PATH ? std::string(path, n) : std::string();
}

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The default value of the class's InprocServer32 key; false when absent.
bool ReadServer(const CLSID& clsid, std::string& server)
{
    HKEY key = nullptr;
    const std::string name = ClassKey(clsid) + "\\InprocServer32";
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    char value[MAX_PATH * 2] = {};
    // One byte is held back so that the zeroed buffer ends the string even when the stored data
    // has no terminator.
    DWORD size = sizeof value - 1;
    DWORD type = 0;
    const LONG rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    // A key without a readable default value still returns true, with an empty server;
    // ServedByAnother treats that as unclaimed.
    server = rc == ERROR_SUCCESS ? std::string(value) : std::string();
    return true;
}

LONG SetString(HKEY key, const char* name, const std::string& value)
{
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
}

}  // namespace

HMODULE ThisModule()
{
    HMODULE module = nullptr;
    // The address of a function in this module identifies it. The reference count stays unchanged,
    // so the handle must not be released.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ThisModule), &module);
    return module;
}

bool ServerIsModule(const CLSID& clsid, HMODULE module)
{
    std::string server;
    if (!ReadServer(clsid, server))
        return false;
    return lstrcmpiA(FileNameOf(server).c_str(), FileNameOf(ModulePath(module)).c_str()) == 0;
}

bool ServedByAnother(const CLSID& clsid, HMODULE module)
{
    std::string server;
    if (!ReadServer(clsid, server) || server.empty())
        return false;
    return lstrcmpiA(FileNameOf(server).c_str(), FileNameOf(ModulePath(module)).c_str()) != 0;
}

HRESULT RegisterServer(const CLSID& clsid, const char* name, HMODULE module, Claim claim)
{
    const std::string path = ModulePath(module);
    if (path.empty())
        return HRESULT_FROM_WIN32(GetLastError());
    if (claim == Claim::WhereAbsent && ServedByAnother(clsid, module))
        return S_OK;  // somebody else's class: theirs stays
    HKEY classKey = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, ClassKey(clsid).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &classKey,
                        nullptr) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    LONG rc = SetString(classKey, nullptr, name ? name : "");
    HKEY serverKey = nullptr;
    if (rc == ERROR_SUCCESS)
        rc = RegCreateKeyExA(classKey, "InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, &serverKey, nullptr);
    // The subkey handle does not depend on its parent, so the parent is closed here once, for
    // success and failure alike.
    RegCloseKey(classKey);
    if (rc != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    rc = SetString(serverKey, nullptr, path);
    if (rc == ERROR_SUCCESS)
        rc = SetString(serverKey, "ThreadingModel", "Both");
    RegCloseKey(serverKey);
    return rc == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterServer(const CLSID& clsid, HMODULE module, Claim claim)
{
    if (claim == Claim::WhereAbsent && !ServerIsModule(clsid, module))
        return S_OK;
    // The whole class key goes, not just InprocServer32. An absent key counts as success, so
    // unregistering twice is harmless.
    const LONG rc = RegDeleteTreeA(HKEY_CLASSES_ROOT, ClassKey(clsid).c_str());
    return (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) ? S_OK : SELFREG_E_CLASS;
}

}  // namespace comserver
