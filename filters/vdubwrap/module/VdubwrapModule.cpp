// The vdubwrap module: its class factory table and registration. Both pins
// take any type (the filter itself accepts RGB32 only), and the merit keeps
// automatic graph building from ever picking it.
#include "CVdubwrap.h"
#include "CVdubwrapProp.h"

#include <uuids.h>

namespace {

const AMOVIESETUP_MEDIATYPE sudPinTypes[] = {{&GUID_NULL, &GUID_NULL}};

const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, sudPinTypes},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, sudPinTypes},
};

const AMOVIESETUP_FILTER sudVdubwrap = {&CLSID_Vdubwrap, L"Tervalis VirtualDub Filter Wrapper", MERIT_DO_NOT_USE,
                                        sizeof sudPins / sizeof sudPins[0], sudPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"Tervalis VirtualDub Filter Wrapper", &CLSID_Vdubwrap, CVdubwrap::CreateInstance, nullptr, &sudVdubwrap},
    {L"Tervalis VirtualDub Filter Wrapper Properties", &CLSID_VdubwrapPropertyPage, CVdubwrapProp::CreateInstance,
     nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer()
{
    return AMovieDllRegisterServer2(TRUE);
}

STDAPI DllUnregisterServer()
{
    return AMovieDllRegisterServer2(FALSE);
}
