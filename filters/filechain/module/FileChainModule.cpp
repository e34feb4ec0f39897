// The filechain filter module: its class factory table and registration.
#include "MultiFileSourceFilter.h"
#include "SourceMessage.h"

#include <DShowBase.h>

namespace {

const AMOVIESETUP_MEDIATYPE sudProgramStream = {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_PROGRAM};

const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &sudProgramStream},
};

// Never picked by graph building: the program creates it by class id.
constexpr DWORD kSourceMerit = 0x00200000;

const AMOVIESETUP_FILTER sudMultiFileSource = {&CLSID_MultiFileSource, L"Tervalis Multiple File Source", kSourceMerit,
                                               1, sudPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"Tervalis Multiple File Source", &CLSID_MultiFileSource, MultiFileSourceFilter::CreateInstance, nullptr,
     &sudMultiFileSource},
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

// A host that runs unattended (and the graph tests) installs its own
// message function in the module it loaded, so that a failing read never
// waits for a click. Returns the function it replaced.
extern "C" SourceMessageFn FileChainSetMessageFn(SourceMessageFn fn)
{
    return SetSourceMessageFn(fn);
}
