// The WM ASF Writer module. Created by class id only; its pins come from
// the profile it is configured with.
#include <AsfWriterFilter.h>

namespace {

const AMOVIESETUP_FILTER sudWriter = {&CLSID_WMAsfWriterFilter, L"WM ASF Writer", MERIT_DO_NOT_USE, 0, nullptr};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"WM ASF Writer", &CLSID_WMAsfWriterFilter, CAsfWriterFilter::CreateInstance, nullptr, &sudWriter},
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
