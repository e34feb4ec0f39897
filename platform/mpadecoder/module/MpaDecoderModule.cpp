// The MPEG audio decoder module (layers I to III to PCM). The conversion
// graphs create it by class id, so intelligent connect leaves it alone and
// the platform's own decoder keeps rendering MPEG audio.
#include "AvAudioDecoder.h"

#include <outside_filters.h>

namespace {

const AMOVIESETUP_MEDIATYPE sudInputTypes[] = {
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1Packet},
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1Payload},
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1AudioPayload},
};
const AMOVIESETUP_MEDIATYPE sudOutputType = {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr,
     sizeof sudInputTypes / sizeof sudInputTypes[0], sudInputTypes},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &sudOutputType},
};
const AMOVIESETUP_FILTER sudDecoder = {&CLSID_MpaDecoder, L"MPEG Audio Decoder", MERIT_DO_NOT_USE,
                                       sizeof sudPins / sizeof sudPins[0], sudPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"MPEG Audio Decoder", &CLSID_MpaDecoder, CAvAudioDecoder::CreateMpegInstance, nullptr, &sudDecoder},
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
