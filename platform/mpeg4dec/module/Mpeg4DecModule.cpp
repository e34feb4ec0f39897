// The MPEG-4 video decoder module. It registers with normal merit, as a
// codec pack's decoder does, so that intelligent connect puts it behind an
// AVI splitter's MPEG-4 pin.
#include "Mpeg4ClassIds.h"
#include "Mpeg4VideoDecoder.h"

namespace {

// The FOURCC subtypes in both spellings.
struct Mpeg4Subtypes {
    GUID guids[2 * kMpeg4FourccCount];
    AMOVIESETUP_MEDIATYPE types[2 * kMpeg4FourccCount];
    Mpeg4Subtypes()
    {
        for (size_t i = 0; i < kMpeg4FourccCount; ++i) {
            guids[2 * i] = MEDIASUBTYPE_PCM;
            guids[2 * i].Data1 = kMpeg4Fourccs[i];
            guids[2 * i + 1] = MEDIASUBTYPE_PCM;
            // Lower case; digits have the bit set already.
            guids[2 * i + 1].Data1 = kMpeg4Fourccs[i] | 0x20202020;
        }
        for (size_t i = 0; i < 2 * kMpeg4FourccCount; ++i)
            types[i] = {&MEDIATYPE_Video, &guids[i]};
    }
};
const Mpeg4Subtypes subtypes;
const AMOVIESETUP_MEDIATYPE sudRgb = {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24};

const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"XForm In"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 2 * kMpeg4FourccCount,
     subtypes.types},
    {const_cast<LPWSTR>(L"XForm Out"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &sudRgb},
};
const AMOVIESETUP_FILTER sudDecoder = {&CLSID_Mpeg4VideoDecoderStandIn, L"MPEG-4 Video Decoder", MERIT_NORMAL,
                                       sizeof sudPins / sizeof sudPins[0], sudPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"MPEG-4 Video Decoder", &CLSID_Mpeg4VideoDecoderStandIn, CMpeg4VideoDecoder::CreateInstance, nullptr,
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
