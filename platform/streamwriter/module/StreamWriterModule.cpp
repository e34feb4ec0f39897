// The stream file writer module: its class table and registration. Graphs
// create the writer by class id, so intelligent connect never picks it.
#include "StreamFileWriter.h"

#include <outside_filters.h>

namespace {

const AMOVIESETUP_MEDIATYPE sudAnyType = {&MEDIATYPE_NULL, &MEDIASUBTYPE_NULL};
const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Input"), TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &sudAnyType},
};
const AMOVIESETUP_FILTER sudWriter = {&CLSID_StreamFileWriter, L"Tervalis Stream File Writer", MERIT_DO_NOT_USE,
                                      sizeof sudPins / sizeof sudPins[0], sudPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"Tervalis Stream File Writer", &CLSID_StreamFileWriter, CStreamFileWriter::CreateInstance, nullptr, &sudWriter},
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
