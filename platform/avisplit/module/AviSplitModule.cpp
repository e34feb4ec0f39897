// The AVI splitter module. The splitter takes AVI files with a merit just
// above the platform's own AVI splitter, so intelligent connect and the
// program's splitter search try it first: Wine's offers no pin for MPEG-4
// video and so loses the picture of most AVI files made today.
#include "AviSplitterFilter.h"

namespace {

const AMOVIESETUP_MEDIATYPE sudAvi = {&MEDIATYPE_Stream, &MEDIASUBTYPE_Avi};
const AMOVIESETUP_MEDIATYPE sudOutputs[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_NULL},
                                            {&MEDIATYPE_Audio, &MEDIASUBTYPE_NULL}};
const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &sudAvi},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, TRUE, &CLSID_NULL, nullptr, 2, sudOutputs},
};
const AMOVIESETUP_FILTER sudSplitter = {&CLSID_AviSplitterStandIn, L"AVI Splitter", MERIT_NORMAL + 1,
                                        sizeof sudPins / sizeof sudPins[0], sudPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"AVI Splitter", &CLSID_AviSplitterStandIn, AviSplitterFilter::CreateInstance, nullptr, &sudSplitter},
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
