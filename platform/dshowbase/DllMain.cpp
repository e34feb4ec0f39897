// The default DllMain of a filter module; the linker takes it only when the
// module has none of its own.
#include "ClassFactory.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pv)
{
    return DllEntryPoint(hInstance, dwReason, pv);
}
