// The WM ASF Reader module. It takes the platform's class (Wine's reader
// goes through the machine's GStreamer plug-ins, which may lack Windows
// Media altogether); the program creates it by class id for ".wmv",
// ".wma" and ".asf" files.
#include "../AsfReaderFilter.h"

namespace {

const AMOVIESETUP_MEDIATYPE sudOutputs[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24},
                                            {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM}};
const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, TRUE, &CLSID_NULL, nullptr, 2, sudOutputs},
};
const AMOVIESETUP_FILTER sudReader = {&CLSID_WMAsfReaderStandIn, L"WM ASF Reader", MERIT_UNLIKELY, 1, sudPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"WM ASF Reader", &CLSID_WMAsfReaderStandIn, CAsfReaderFilter::CreateInstance, nullptr, &sudReader},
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
