// Entry of Snipwise.dll: the debug trace for this module while it is
// loaded. Loading always succeeds.
#include "DebugTrace.h"

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        DbgInitialise(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        DbgTerminate();
    }
    return TRUE;
}
