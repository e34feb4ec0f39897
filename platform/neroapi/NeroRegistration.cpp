// Registration writes the DLL's own path where the glue looks for it.
#include <windows.h>
#include <olectl.h>

#include <neroapi.h>

extern "C" HRESULT __stdcall DllRegisterServer()
{
    HMODULE self = 0;
    // The address of a function inside this DLL identifies its module. The reference count is left
    // alone, so no FreeLibrary is owed.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&DllRegisterServer), &self);
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(self, path, sizeof path);
    // A path that does not fit comes back with length equal to the buffer size, so it is refused
    // instead of registered cut short.
    if (length == 0 || length >= sizeof path)
        return E_FAIL;
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, NEROAPI_REGISTRY_KEY, 0, 0, 0, KEY_WRITE, 0, &key, 0) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    // REG_SZ data counts its terminating zero, hence length + 1.
    LONG status = RegSetValueExA(key, NEROAPI_REGISTRY_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), length + 1);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

extern "C" HRESULT __stdcall DllUnregisterServer()
{
    HKEY key;
    // A key that cannot be opened counts as nothing left to remove.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, NEROAPI_REGISTRY_KEY, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
        return S_OK;
    RegDeleteValueA(key, NEROAPI_REGISTRY_VALUE);
    RegCloseKey(key);
    return S_OK;
}
