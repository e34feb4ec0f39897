// The AC-3 decoder module (AC-3 to PCM). Wine has no AC-3 decoder, so it
// registers with a normal merit: a graph that renders AC-3 gets it.
#include <AvAudioDecoder.h>

#include <audio_subtypes.h>
#include <outside_filters.h>

namespace {

const GUID kAc3Tag = WaveTagSubtype(0x2000);
const AMOVIESETUP_MEDIATYPE sudInputTypes[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_DolbyAc3Stream},
                                               {&MEDIATYPE_Audio, &kAc3Tag}};
const AMOVIESETUP_MEDIATYPE sudOutputType = {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr,
     sizeof sudInputTypes / sizeof sudInputTypes[0], sudInputTypes},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &sudOutputType},
};
const AMOVIESETUP_FILTER sudDecoder = {&CLSID_Ac3Decoder, L"Audio Decoder 3", MERIT_NORMAL,
                                       sizeof sudPins / sizeof sudPins[0], sudPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"Audio Decoder 3", &CLSID_Ac3Decoder, CAvAudioDecoder::CreateAc3Instance, nullptr, &sudDecoder},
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
