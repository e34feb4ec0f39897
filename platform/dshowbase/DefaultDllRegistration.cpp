// The registration exports of a module whose registration is its template
// table alone. The linker takes this file only for a module that defines
// neither export itself, so a module with more to register (file types,
// categories, outside entries) writes both of its own.
#include "ClassFactory.h"

STDAPI DllRegisterServer()
{
    return AMovieDllRegisterServer2(TRUE);
}

STDAPI DllUnregisterServer()
{
    return AMovieDllRegisterServer2(FALSE);
}
