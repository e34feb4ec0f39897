// The m2vsource module. Source selection creates it by class id for
// ".m2v" files; the merit keeps automatic graph building from using it.
#include "M2vSourceFilter.h"

#include <outside_filters.h>

namespace {

const AMOVIESETUP_MEDIATYPE sudOutputTypes[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_MPEG2_VIDEO},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_MPEG1Payload},
};
const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Video"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr,
     sizeof sudOutputTypes / sizeof sudOutputTypes[0], sudOutputTypes},
};
const AMOVIESETUP_FILTER sudM2vSource = {&CLSID_M2vSource, L"PushSource", MERIT_DO_NOT_USE,
                                         sizeof sudPins / sizeof sudPins[0], sudPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"PushSource", &CLSID_M2vSource, CM2vSourceFilter::CreateInstance, nullptr, &sudM2vSource},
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
