// The AMR-NB encoder module (PCM to 8000 Hz mono AMR-NB). Created by class id only.
#include <PcmEncoderFilter.h>

#include <audio_subtypes.h>

namespace {

// sudOutputType stores the address of this GUID, so it has to live as long as the module does.
const GUID kAmrTag = WaveTagSubtype(0x00FE);
const AMOVIESETUP_MEDIATYPE sudInputType = {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
const AMOVIESETUP_MEDIATYPE sudOutputType = {&MEDIATYPE_Audio, &kAmrTag};
const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &sudInputType},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &sudOutputType},
};
// This merit keeps the graph manager from picking the encoder when it renders a file by itself.
const AMOVIESETUP_FILTER sudEncoder = {&CLSID_AmrNbEncoder, L"vexaPEG AMR Audio Encoder", MERIT_DO_NOT_USE,
                                       sizeof sudPins / sizeof sudPins[0], sudPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"vexaPEG AMR Audio Encoder", &CLSID_AmrNbEncoder, CPcmEncoderFilter::CreateAmrInstance, nullptr, &sudEncoder},
};
// The DirectShow base classes link to g_Templates and this count by name, for both the class
// factory and registration.
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer()
{
    // Walks g_Templates and registers the COM class together with the merit and pins of
    // sudEncoder.
    return AMovieDllRegisterServer2(TRUE);
}

STDAPI DllUnregisterServer()
{
    return AMovieDllRegisterServer2(FALSE);
}
