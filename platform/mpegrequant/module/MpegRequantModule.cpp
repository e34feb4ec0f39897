// The mpegrequant module: its class factory table and registration. It
// registers its own class id and filter entry only; the merit keeps
// automatic graph building from ever inserting it.
#include "MpegRequantFilter.h"

#include <uuids.h>

#include <dshow_subtypes.h>

namespace {

const AMOVIESETUP_MEDIATYPE sudPinTypes[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_MPEG2_VIDEO},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_MPEG1Payload},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG1Video},
};

const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, const_cast<LPWSTR>(L"Output"),
     sizeof sudPinTypes / sizeof sudPinTypes[0], sudPinTypes},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, const_cast<LPWSTR>(L"Input"),
     sizeof sudPinTypes / sizeof sudPinTypes[0], sudPinTypes},
};

const AMOVIESETUP_FILTER sudRequant = {&CLSID_MpegRequant, L"Tervalis MPEG Requant", MERIT_DO_NOT_USE,
                                       sizeof sudPins / sizeof sudPins[0], sudPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"Tervalis MPEG Requant", &CLSID_MpegRequant, MpegRequantFilter::CreateInstance, nullptr, &sudRequant},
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
