// The colour space converter module. It serves the platform's own class id,
// so it registers only where no other module serves that class and never
// removes another module's registration.
#include "ColourSpaceFilter.h"

#include <uuids.h>

namespace {

const AMOVIESETUP_MEDIATYPE sudTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_NULL}};
const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, sudTypes},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, sudTypes},
};
const AMOVIESETUP_FILTER sudFilter = {&CLSID_Colour, L"Color Space Converter", MERIT_DO_NOT_USE, 2, sudPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"Color Space Converter", &CLSID_Colour, CreateInstanceOf<ColourSpaceFilter>, nullptr, &sudFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer()
{
    return AMovieDllRegisterServerIfAbsent(TRUE);
}

STDAPI DllUnregisterServer()
{
    return AMovieDllRegisterServerIfAbsent(FALSE);
}
