// The audio null module. Created by class id only.
#include "AudioNullFilter.h"

#include <outside_filters.h>

namespace {

// The null subtype registers the pin for audio in general; CheckInputType narrows that to MPEG
// audio when the pin connects.
const AMOVIESETUP_MEDIATYPE sudInputType = {&MEDIATYPE_Audio, &MEDIASUBTYPE_NULL};
const AMOVIESETUP_MEDIATYPE sudOutputType = {&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1AudioPayload};
const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &sudInputType},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &sudOutputType},
};
// The pin count is computed, so an entry added to sudPins is counted too.
const AMOVIESETUP_FILTER sudAudioNull = {&CLSID_AudioNull, L"Vexa Audio Null", MERIT_DO_NOT_USE,
                                         sizeof sudPins / sizeof sudPins[0], sudPins};

}  // namespace

// The base classes link to this table and g_cTemplates by name, and their class factory calls
// CreateInstance for the class id.
CFactoryTemplate g_Templates[] = {
    {L"Vexa Audio Null", &CLSID_AudioNull, CAudioNullFilter::CreateInstance, nullptr, &sudAudioNull},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer()
{
    // TRUE registers what the table lists, FALSE below takes it out again.
    return AMovieDllRegisterServer2(TRUE);
}

STDAPI DllUnregisterServer()
{
    return AMovieDllRegisterServer2(FALSE);
}
