// The AVI multiplexer module. It takes the platform's class id over the
// platform's own multiplexer, which refuses audio and the unbuffered
// arrival-order mode the conversion engine asks for; graphs create it by
// that id, never by intelligent connect.
#include "AviMuxFilter.h"

#include <uuids.h>

namespace {

const AMOVIESETUP_MEDIATYPE sudInputTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_NULL},
                                               {&MEDIATYPE_Audio, &MEDIASUBTYPE_NULL}};
const AMOVIESETUP_MEDIATYPE sudOutputType = {&MEDIATYPE_Stream, &MEDIASUBTYPE_Avi};
const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Input 01"), FALSE, FALSE, FALSE, TRUE, &CLSID_NULL, nullptr, 2, sudInputTypes},
    {const_cast<LPWSTR>(L"AVI Out"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &sudOutputType},
};
const AMOVIESETUP_FILTER sudMux = {&CLSID_AviDest, L"AVI Mux", MERIT_DO_NOT_USE, 2, sudPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"AVI Mux", &CLSID_AviDest, CAviMuxFilter::CreateInstance, nullptr, &sudMux},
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
