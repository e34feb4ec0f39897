// The MPEG audio decoder module (layers I to III to PCM). The conversion
// graphs create it by class id, so intelligent connect leaves it alone.
// It also serves the platform's MPEG audio decoder class, which the graphs
// put behind the audio null: Wine's decodes through the machine's
// GStreamer plug-ins, and with some of them (the libav plug-in) only the
// first frames of a stream, so the program's sound would change with the
// machine's plug-in set.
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
// Under the platform's class, with the platform decoder's merit, so that
// intelligent connect renders MPEG audio through it as before.
const AMOVIESETUP_FILTER sudPlatformDecoder = {&CLSID_CMpegAudioCodec, L"MPEG Audio Decoder", MERIT_NORMAL,
                                               sizeof sudPins / sizeof sudPins[0], sudPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"MPEG Audio Decoder", &CLSID_MpaDecoder, CAvAudioDecoder::CreateMpegInstance, nullptr, &sudDecoder},
    {L"MPEG Audio Decoder", &CLSID_CMpegAudioCodec, CAvAudioDecoder::CreateMpegInstance, nullptr, &sudPlatformDecoder},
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
