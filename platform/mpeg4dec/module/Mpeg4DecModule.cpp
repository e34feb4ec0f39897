// The module of the libavcodec video decoders. The MPEG-4 decoder registers
// with normal merit, as a codec pack's decoder does, so that intelligent
// connect puts it behind an AVI splitter's MPEG-4 pin; the MPEG-1 decoder
// takes the platform's MPEG video decoder class, with its merit, since
// Wine's decodes only with GStreamer plug-ins the machine may lack.
#include "Mpeg1VideoDecoder.h"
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

const AMOVIESETUP_MEDIATYPE sudMpeg1 = {&MEDIATYPE_Video, &MEDIASUBTYPE_MPEG1Payload};
const AMOVIESETUP_PIN sudMpeg1Pins[] = {
    {const_cast<LPWSTR>(L"XForm In"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &sudMpeg1},
    {const_cast<LPWSTR>(L"XForm Out"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &sudRgb},
};
const AMOVIESETUP_FILTER sudMpeg1Decoder = {&CLSID_CMpegVideoCodec, L"MPEG Video Decoder", MERIT_NORMAL,
                                            sizeof sudMpeg1Pins / sizeof sudMpeg1Pins[0], sudMpeg1Pins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"MPEG-4 Video Decoder", &CLSID_Mpeg4VideoDecoderStandIn, CMpeg4VideoDecoder::CreateInstance, nullptr,
     &sudDecoder},
    {L"MPEG Video Decoder", &CLSID_CMpegVideoCodec, CMpeg1VideoDecoder::CreateInstance, nullptr, &sudMpeg1Decoder},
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
