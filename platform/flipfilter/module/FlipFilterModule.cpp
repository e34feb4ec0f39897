// The flip filter module: one class, never picked by graph building.
#include "FlipFilter.h"

#include <uuids.h>

namespace {

// Shared by both pins. The list informs the registry and does not limit connections:
// CheckInputType also takes ARGB32.
const AMOVIESETUP_MEDIATYPE sudTypes[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB565},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB555},
};
// The literal 4 in both entries has to follow the length of sudTypes.
const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 4, sudTypes},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 4, sudTypes},
};
const AMOVIESETUP_FILTER sudFilter = {&CLSID_FlipFilter, L"FlipFilter", MERIT_DO_NOT_USE, 2, sudPins};

}  // namespace

// The base classes' DLL code looks up this table and its count by name.
CFactoryTemplate g_Templates[] = {
    {L"FlipFilter", &CLSID_FlipFilter, CreateInstanceOf<FlipFilter>, nullptr, &sudFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer()
{
    return AMovieDllRegisterServer2(TRUE);
}

// FALSE takes back what DllRegisterServer entered.
STDAPI DllUnregisterServer()
{
    return AMovieDllRegisterServer2(FALSE);
}
