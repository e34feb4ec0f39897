/* plugins\rmwrtr.dll: the RealMedia writer plug-in whose presence the
   program's installation search checks. The writing itself is done by
   realvidenc.dll; this module only marks the installation complete. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reason;
    (void)reserved;
    return TRUE;
}
