// The psmuxer filter module: its class factory table (the filter and its
// property page) and registration.
#include "MpegMuxFilter.h"
#include "MuxProperties.h"

#include <dshow_subtypes.h>

namespace {

const AMOVIESETUP_MEDIATYPE sudVideoType = {&MEDIATYPE_Video, &MEDIASUBTYPE_MPEG1Video};
const AMOVIESETUP_MEDIATYPE sudAudioType = {&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG2_AUDIO};
const AMOVIESETUP_MEDIATYPE sudOutputType = {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_PROGRAM};

// The four flags of an entry stand for rendered, output, zero and many: an instance may have no
// pin of that kind or several, and just the third entry is an output.
const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Video Input"), FALSE, FALSE, TRUE, TRUE, &CLSID_NULL, nullptr, 1, &sudVideoType},
    {const_cast<LPWSTR>(L"Audio Input"), FALSE, FALSE, TRUE, TRUE, &CLSID_NULL, nullptr, 1, &sudAudioType},
    {const_cast<LPWSTR>(L"MPEG Stream Output"), FALSE, TRUE, TRUE, TRUE, &CLSID_NULL, nullptr, 1, &sudOutputType},
};

// The program creates the multiplexer by class id only.
constexpr DWORD kMuxMerit = 0x200000;

const AMOVIESETUP_FILTER sudMpegMuxer = {&CLSID_MpegMuxer, L"Tervalis MPEG Multiplexer/R", kMuxMerit,
                                         sizeof sudPins / sizeof sudPins[0], sudPins};

}  // namespace

// The DirectShow base classes find this table and its count by these exact names. The property
// page has no setup data, so it is registered as a plain COM class, while the multiplexer is also
// entered with the filter mapper.
CFactoryTemplate g_Templates[] = {
    {L"Tervalis MPEG Multiplexer/R", &CLSID_MpegMuxer, CMpegMuxFilter::CreateInstance, nullptr, &sudMpegMuxer},
    {L"Multiplexer Property Page", &CLSID_MpegMuxerPropertyPage, CMuxProperties::CreateInstance, nullptr, nullptr},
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
