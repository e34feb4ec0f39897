// The isomuxer filter module: its class factory table and registration.
#include "FilterMP4Muxer.h"

namespace {

const AMOVIESETUP_MEDIATYPE sudAnyType = {&GUID_NULL, &GUID_NULL};

// Both pins register under the one name the setup format knows for them.
const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, L"Output", 1, &sudAnyType},
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, L"Output", 1, &sudAnyType},
};

constexpr DWORD kMuxMerit = 0x00200000;

const AMOVIESETUP_FILTER sudMp4Muxer = {&CLSID_Mp4Muxer, L"Tervalis MP4 Multiplexer", kMuxMerit,
                                        sizeof sudPins / sizeof sudPins[0], sudPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"Tervalis MP4 Multiplexer", &CLSID_Mp4Muxer, CFilterMP4Muxer::CreateInstance, nullptr, &sudMp4Muxer},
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
