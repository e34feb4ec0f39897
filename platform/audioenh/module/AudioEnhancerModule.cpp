// The audio enhancer module: one class, never picked by graph building.
#include "AudioEnhancerFilter.h"

#include <uuids.h>

namespace {

// Both pins share this one type, since the filter changes the samples but not their format.
const AMOVIESETUP_MEDIATYPE sudTypes[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM}};
const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, sudTypes},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, sudTypes},
};
// The 2 is the number of entries in sudPins and has to follow it.
const AMOVIESETUP_FILTER sudFilter = {&CLSID_AudioEnhancer, L"vexaPEG AudioEnh", MERIT_DO_NOT_USE, 2, sudPins};

}  // namespace

// The DirectShow base classes find this table and g_cTemplates by name, for the class factory and
// for registration.
CFactoryTemplate g_Templates[] = {
    {L"vexaPEG AudioEnh", &CLSID_AudioEnhancer, CreateInstanceOf<AudioEnhancerFilter>, nullptr, &sudFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer()
{
    // TRUE adds the registration of what g_Templates lists; FALSE below removes it.
    return AMovieDllRegisterServer2(TRUE);
}

STDAPI DllUnregisterServer()
{
    return AMovieDllRegisterServer2(FALSE);
}
