// The mpaudenc module: its class factory table and registration. The
// configuration and registry functions are exported from the static
// libraries that hold them (see mpaudenc.def).
#include "MpaEncoder.h"
#include "MpaEncoderPropertyPage.h"

#include <uuids.h>

#include <dshow_subtypes.h>

#include "DebugTrace.h"

namespace {

const AMOVIESETUP_MEDIATYPE sudInputTypes[] = {
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_NULL},
};

const AMOVIESETUP_MEDIATYPE sudOutputTypes[] = {
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1Audio},
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1AudioPayload},
};

const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Audio Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr,
     sizeof sudInputTypes / sizeof sudInputTypes[0], sudInputTypes},
    {const_cast<LPWSTR>(L"Audio Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr,
     sizeof sudOutputTypes / sizeof sudOutputTypes[0], sudOutputTypes},
};

// The program adds the encoder by class id; graph building never picks it.
constexpr DWORD kEncoderMerit = 0x200000;

const AMOVIESETUP_FILTER sudEncoder = {&CLSID_MpaEncoder, L"Tervalis MPEG Audio Encoder", kEncoderMerit,
                                       sizeof sudPins / sizeof sudPins[0], sudPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"Tervalis MPEG Audio Encoder", &CLSID_MpaEncoder, mpaEnc::CreateInstance, nullptr, &sudEncoder},
    {L"Tervalis Audio Encoder Property Page", &CLSID_MpaEncoderPropertyPage, MpaEncoderPropertyPage::CreateInstance,
     nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer()
{
    DbgLog((LOG_TRACE, 1, "DllRegisterServer"));
    return AMovieDllRegisterServer2(TRUE);
}

STDAPI DllUnregisterServer()
{
    DbgLog((LOG_TRACE, 1, "DllUnregisterServer"));
    return AMovieDllRegisterServer2(FALSE);
}
