// The mp2vdecode filter module: its class factory table and registration.
// The configuration functions are exported from the static library that
// holds them (see mp2vdecode.def).
#include "MPEG2Decoder.h"

#include <uuids.h>

#include <dshow_subtypes.h>

namespace {

const AMOVIESETUP_MEDIATYPE sudInputTypes[] = {
    {&MEDIATYPE_DVD_ENCRYPTED_PACK, &MEDIASUBTYPE_MPEG2_VIDEO},
    {&MEDIATYPE_MPEG2_PACK, &MEDIASUBTYPE_MPEG2_VIDEO},
    {&MEDIATYPE_MPEG2_PES, &MEDIASUBTYPE_MPEG2_VIDEO},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_MPEG2_VIDEO},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_MPEG1Packet},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_MPEG1Payload},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_VIDEO},
};

const AMOVIESETUP_MEDIATYPE sudOutputTypes[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_IYUV},
};

const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr,
     sizeof sudInputTypes / sizeof sudInputTypes[0], sudInputTypes},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr,
     sizeof sudOutputTypes / sizeof sudOutputTypes[0], sudOutputTypes},
};

// Above the platform's own MPEG-2 decoders, so that graph building
// prefers this one.
constexpr DWORD kDecoderMerit = 0x40000002;

const AMOVIESETUP_FILTER sudDecoder = {&CLSID_MPEG2Decoder, L"Tervalis MPEG-2 Video Decoder Filter 2", kDecoderMerit,
                                       sizeof sudPins / sizeof sudPins[0], sudPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"Tervalis MPEG-2 Video Decoder Filter 2", &CLSID_MPEG2Decoder, MPEG2Decoder::CreateInstance, nullptr,
     &sudDecoder},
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
