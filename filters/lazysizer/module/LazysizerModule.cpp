// The lazysizer module: its class factory table and registration. The merit
// keeps automatic graph building from ever picking the resizer.
#include "DeferredResizerFilter.h"

#include <uuids.h>

namespace {

const AMOVIESETUP_MEDIATYPE sudPinTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_NULL}};

const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, sudPinTypes},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, sudPinTypes},
};

const AMOVIESETUP_FILTER sudDeferred = {&CLSID_DeferredResizer, L"Tervalis DeferredResizerFilter", MERIT_DO_NOT_USE,
                                        sizeof sudPins / sizeof sudPins[0], sudPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"Tervalis DeferredResizerFilter", &CLSID_DeferredResizer, DeferredResizerFilter::CreateInstance, nullptr,
     &sudDeferred},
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
