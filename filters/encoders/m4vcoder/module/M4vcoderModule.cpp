// The m4vcoder module: the MPEG-4 encoder filter and its codec page.
#include <Mpeg4Encoder.h>
#include <BaseCodecPropertyPage.h>
#include <VideoInputTypes.h>

#include <uuids.h>

#include <dshow_subtypes.h>

namespace {

// Has to agree with CheckOutputType, which accepts this subtype only.
const AMOVIESETUP_MEDIATYPE sudOutputTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_MP4V}};

// The 1 on the output pin is the length of sudOutputTypes and must grow with it.
const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, const_cast<LPWSTR>(L"Output"),
     g_EncoderInputPinTypeCount, g_EncoderInputPinTypes},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, const_cast<LPWSTR>(L"Input"), 1,
     sudOutputTypes},
};

// The merit 0x200000 is MERIT_DO_NOT_USE, which keeps the filter out of automatic graph building.
const AMOVIESETUP_FILTER sudEncoder = {&CLSID_Mpeg4Encoder, L"Tervalis MPEG-4 Video Encoder", 0x200000,
                                       sizeof sudPins / sizeof sudPins[0], sudPins};

}  // namespace

// The base classes look these objects up by name. The page's CLSID must be the one GetPages hands
// out, or the property page cannot be created.
CFactoryTemplate g_Templates[] = {
    {L"Tervalis MPEG-4 Video Encoder", &CLSID_Mpeg4Encoder, CMpeg4Encoder::CreateInstance, nullptr, &sudEncoder},
    {L"Codec Properties", &CLSID_Mpeg4EncoderPropertyPage, CBaseCodecPropertyPage::CreateInstance, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer()
{
    return AMovieDllRegisterServer2(TRUE);
}

// Walks the same templates as registration, so an entry removed from the array is no longer
// unregistered.
STDAPI DllUnregisterServer()
{
    return AMovieDllRegisterServer2(FALSE);
}
