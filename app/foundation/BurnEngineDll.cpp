/*
 * Loads the burn library with one retry and reports a device's write capabilities to the log.
 */
#include "BurnEngineDll.h"

#include "nLogger.h"

HMODULE LoadBurnEngineDll()
{
    Log("Loading DLL %s", BURN_ENGINE_DLL_NAME);
    HMODULE module = LoadLibraryA(BURN_ENGINE_DLL_NAME);
    // One more try before giving up, as the library's callers always had.
    if (!module)
        module = LoadLibraryA(BURN_ENGINE_DLL_NAME);
    if (!module && g_Logger)
        g_Logger->Warning("...failed!!!");
    return module;
}

bool LogBurnDeviceCaps(const BurnDevice* device)
{
    if (g_Logger)
        g_Logger->Info(device && device->name ? device->name : "");
    bool writes = false;
    for (const BurnCapability& capability : kBurnCapabilities) {
        // The table holds member pointers, so one loop reads each flag; a null device
        // short-circuits to "NO!" before the pointer is used.
        bool can = device && device->*capability.flag != 0;
        Log("Device Cap %s %s", capability.name, can ? "OK" : "NO!");
        writes = writes || can;
    }
    return writes;
}
