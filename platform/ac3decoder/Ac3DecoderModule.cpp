// The AC-3 decoder module (AC-3 to PCM). Wine has no AC-3 decoder, so it
// registers with a normal merit: a graph that renders AC-3 gets it.
#include <AvAudioDecoder.h>

#include <outside_filters.h>

namespace {

// {E06D802C-DB46-11CF-B4D1-00805F6CBBEA} and the wave-format tag 0x2000.
const GUID kDolbyAc3 = {0xE06D802C, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
const GUID kAc3Tag = {0x00002000, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

const AMOVIESETUP_MEDIATYPE sudInputTypes[] = {{&MEDIATYPE_Audio, &kDolbyAc3}, {&MEDIATYPE_Audio, &kAc3Tag}};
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
