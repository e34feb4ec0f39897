// The xasectors filter module: its class factory table and registration,
// with the check bytes that make DirectShow open CD-XA files with it.
#include "VcdReaderFilter.h"

#include <DShowBase.h>

namespace {

const AMOVIESETUP_MEDIATYPE sudAnyStream = {&MEDIATYPE_Stream, &MEDIASUBTYPE_NULL};

const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &sudAnyStream},
};

constexpr DWORD kReaderMerit = 0x00400000;

const AMOVIESETUP_FILTER sudVcdReader = {&CLSID_VcdReader, L"Tervalis (S)VCD Reader", kReaderMerit, 1, sudPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"Tervalis (S)VCD Reader", &CLSID_VcdReader, VcdReaderFilter::CreateInstance, nullptr, &sudVcdReader},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer()
{
    RegisterCdxaFileType();
    return AMovieDllRegisterServer2(TRUE);
}

STDAPI DllUnregisterServer()
{
    UnregisterCdxaFileType();
    return AMovieDllRegisterServer2(FALSE);
}
