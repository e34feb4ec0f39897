// The DV splitter and DV video decoder module. Both register under the
// platform's class ids only where those are free, with normal merit, so
// that intelligent connect renders a DV camcorder's interleaved stream;
// beside them the DV AVI writer, which graphs create by its id.
#include "DvAviWriter.h"
#include "DvClassIds.h"
#include "DvSplitter.h"
#include "DvVideoDecoder.h"

namespace {

// These pairs are what the registry tells graph building; the pins' own type checks still decide
// on a connection. sudDvVideo serves both the splitter's video output and the decoder's input,
// which is how the two are found to fit.
const AMOVIESETUP_MEDIATYPE sudInterleaved = {&MEDIATYPE_Interleaved, &MEDIASUBTYPE_dvsd};
const AMOVIESETUP_MEDIATYPE sudDvVideo = {&MEDIATYPE_Video, &MEDIASUBTYPE_dvsd};
const AMOVIESETUP_MEDIATYPE sudPcm = {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
const AMOVIESETUP_MEDIATYPE sudRgb = {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24};

// The four flags stand for rendered, output, may be absent and may occur more than once. The names
// match those the splitter gives its pins.
const AMOVIESETUP_PIN sudSplitterPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &sudInterleaved},
    {const_cast<LPWSTR>(L"DVVidOut0"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &sudDvVideo},
    {const_cast<LPWSTR>(L"AudOut00"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &sudPcm},
};
const AMOVIESETUP_FILTER sudSplitter = {&CLSID_DvSplitterStandIn, L"DV Splitter", MERIT_NORMAL,
                                        sizeof sudSplitterPins / sizeof sudSplitterPins[0], sudSplitterPins};
const AMOVIESETUP_PIN sudDecoderPins[] = {
    {const_cast<LPWSTR>(L"XForm In"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &sudDvVideo},
    {const_cast<LPWSTR>(L"XForm Out"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &sudRgb},
};
const AMOVIESETUP_FILTER sudDecoder = {&CLSID_DVVidDec, L"DV Video Decoder", MERIT_NORMAL,
                                       sizeof sudDecoderPins / sizeof sudDecoderPins[0], sudDecoderPins};

// One pin takes either type, so video and audio are two types of a single entry.
const AMOVIESETUP_MEDIATYPE sudWriterTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_dvsd},
                                                {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM}};
// Rendered, and allowed more than once, so that video and audio can each have an input. The
// literal 2 has to follow the length of sudWriterTypes.
const AMOVIESETUP_PIN sudWriterPin = {const_cast<LPWSTR>(L"Input"), TRUE, FALSE, FALSE, TRUE, &CLSID_NULL, nullptr,
                                      2, sudWriterTypes};
// This merit keeps intelligent connect from choosing the writer.
const AMOVIESETUP_FILTER sudWriter = {&CLSID_DvAviWriter, L"DV AVI Writer", MERIT_DO_NOT_USE, 1, &sudWriterPin};

}  // namespace

// The base classes' DLL code finds the table and its count by these exact names; a class missing
// here cannot be created.
CFactoryTemplate g_Templates[] = {
    {L"DV Splitter", &CLSID_DvSplitterStandIn, CDvSplitter::CreateInstance, nullptr, &sudSplitter},
    {L"DV Video Decoder", &CLSID_DVVidDec, CDvVideoDecoder::CreateInstance, nullptr, &sudDecoder},
    {L"DV AVI Writer", &CLSID_DvAviWriter, CDvAviWriter::CreateInstance, nullptr, &sudWriter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer()
{
    return AMovieDllRegisterServerIfAbsent(TRUE);
}

STDAPI DllUnregisterServer()
{
    return AMovieDllRegisterServerIfAbsent(FALSE);
}
