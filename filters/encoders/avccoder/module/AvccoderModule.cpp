// The avccoder module: the H.264 encoder filter and its codec page.
#include <H264Encoder.h>
#include <BaseCodecPropertyPage.h>
#include <VideoInputTypes.h>

#include <uuids.h>

#include <dshow_subtypes.h>

namespace {

// The setup table stores pointers to GUIDs, so this computed subtype needs a named object that
// lives as long as the module.
const GUID kSubtypeH264Lower = FourCCSubtype(MAKEFOURCC('h', '2', '6', '4'));
const AMOVIESETUP_MEDIATYPE sudOutputTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_AVC1},
                                                {&MEDIATYPE_Video, &MEDIASUBTYPE_avc1},
                                                {&MEDIATYPE_Video, &MEDIASUBTYPE_H264},
                                                {&MEDIATYPE_Video, &kSubtypeH264Lower}};

// The 4 on the output pin is the length of sudOutputTypes and must change with it. The casts are
// there because the setup structure takes non-const strings.
const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, const_cast<LPWSTR>(L"Output"),
     g_EncoderInputPinTypeCount, g_EncoderInputPinTypes},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, const_cast<LPWSTR>(L"Input"), 4,
     sudOutputTypes},
};

// 0x200000 is MERIT_DO_NOT_USE, so automatic graph building passes this filter over and an
// application has to add it by name or CLSID.
const AMOVIESETUP_FILTER sudEncoder = {&CLSID_H264Encoder, L"Tervalis H.264 Video Encoder", 0x200000,
                                       sizeof sudPins / sizeof sudPins[0], sudPins};

}  // namespace

// The DirectShow base classes find this array and its count by these exact names. The page entry
// has no filter setup data, so it is registered only as a COM class.
CFactoryTemplate g_Templates[] = {
    {L"Tervalis H.264 Video Encoder", &CLSID_H264Encoder, C264Encoder::CreateInstance, nullptr, &sudEncoder},
    {L"Codec Properties", &CLSID_H264EncoderPropertyPage, CBaseCodecPropertyPage::CreateInstance, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

// Registers every entry of g_Templates, so a new class needs only a new template.
STDAPI DllRegisterServer()
{
    return AMovieDllRegisterServer2(TRUE);
}

STDAPI DllUnregisterServer()
{
    return AMovieDllRegisterServer2(FALSE);
}
