// The frame-rate converter module: the filter and its page. The filter's
// entry in the filter category is the host program's to write, so only
// the two servers are registered here.
#include "FrameRateFilter.h"
#include "FrameRatePage.h"

CFactoryTemplate g_Templates[] = {
    {L"Frame Rate Converter", &CLSID_FrameRateConverter, CreateInstanceOf<FrameRateFilter>, nullptr, nullptr},
    {L"Frame Rate Converter Property Page", &CLSID_FrameRatePage, CreateInstanceOf<FrameRatePage>, nullptr, nullptr},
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
