/*
 * Connects a program to the NeroAPI DLL at run time. The path comes from the registry value that
 * the DLL's registration writes; the DLL is then loaded and its exports are looked up by name. The
 * caller's NeroGlue is filled only when all of them are found, and NeroGlueDisconnect unloads the
 * DLL and clears the pointers.
 */
#include "NeroGlue.h"

namespace {

bool DllPath(char* path, DWORD size)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, NEROAPI_REGISTRY_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // One byte is held back for the terminator added below, because registry text may be stored
    // without one.
    DWORD type = 0, length = size - 1;
    LONG status = RegQueryValueExA(key, NEROAPI_REGISTRY_VALUE, 0, &type, reinterpret_cast<BYTE*>(path), &length);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ || length == 0)
        return false;
    path[length] = 0;
    return true;
}

template <class Fn>
bool Bind(HMODULE module, const char* name, Fn* fn)
{
    *fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return *fn != 0;
}

}  // namespace

bool NeroGlueConnect(NeroGlue* glue)
{
    // Drops an earlier connection first, so reconnecting does not leak a module reference. It
    // reads glue->module, so glue must already be initialised.
    NeroGlueDisconnect(glue);
    char path[MAX_PATH + 1];
    if (!DllPath(path, sizeof path))
        return false;
    HMODULE module = LoadLibraryA(path);
    if (!module)
        return false;
    // Binding goes into a local, so a missing export leaves the caller's glue empty instead of
    // half filled with pointers into an unloaded DLL.
    NeroGlue bound;
    bound.module = module;
    bool all = Bind(module, "NeroGetAPIVersionEx", &bound.NeroGetAPIVersionEx) &&
               Bind(module, "NeroInit", &bound.NeroInit) && Bind(module, "NeroDone", &bound.NeroDone) &&
               Bind(module, "NeroClearErrors", &bound.NeroClearErrors) &&
               Bind(module, "NeroGetErrorLog", &bound.NeroGetErrorLog) &&
               Bind(module, "NeroFreeMem", &bound.NeroFreeMem) &&
               Bind(module, "NeroGetLocalizedWaitCDTexts", &bound.NeroGetLocalizedWaitCDTexts) &&
               Bind(module, "NeroGetAvailableDrivesEx", &bound.NeroGetAvailableDrivesEx) &&
               Bind(module, "NeroOpenDevice", &bound.NeroOpenDevice) &&
               Bind(module, "NeroCloseDevice", &bound.NeroCloseDevice) && Bind(module, "NeroBurn", &bound.NeroBurn);
    if (!all) {
        FreeLibrary(module);
        return false;
    }
    *glue = bound;
    return true;
}

void NeroGlueDisconnect(NeroGlue* glue)
{
    // Clearing the structure afterwards makes a second disconnect do nothing.
    if (glue->module)
        FreeLibrary(glue->module);
    *glue = NeroGlue();
}
