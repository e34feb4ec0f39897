// The mp2vencode module: its class table (the filter and its two pages)
// and registration. The merit keeps graph building from ever picking the
// encoder on its own; the program builds it by class id, and it is listed
// among the video compressors as well.
#include "M2vEncoderFilter.h"
#include "M2vPropertyPages.h"
#include "M2vTimingStatistics.h"

#include <stdio.h>
#include <uuids.h>

#include "DebugTrace.h"

namespace {

const wchar_t kFilterName[] = L"Tervalis MPEG Video Encoder";

const AMOVIESETUP_MEDIATYPE sudInputTypes[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_I420},
};
// GUID_NULL as a subtype is the filter mapper's wildcard, so the output is also registered for
// video of any subtype.
const AMOVIESETUP_MEDIATYPE sudOutputTypes[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_MPEG2_VIDEO},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_MPEG1Video},
    {&MEDIATYPE_Video, &GUID_NULL},
};
const AMOVIESETUP_MEDIATYPE sudPreviewTypes[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_MPEG1Video},
};

// The four flags are rendered, output, zero instances and many instances, so only the second one
// separates the input from the two outputs.
const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr,
     sizeof sudInputTypes / sizeof sudInputTypes[0], sudInputTypes},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, const_cast<LPWSTR>(L"Input"),
     sizeof sudOutputTypes / sizeof sudOutputTypes[0], sudOutputTypes},
    {const_cast<LPWSTR>(L"Preview"), FALSE, TRUE, FALSE, FALSE, &CLSID_VideoRenderer, const_cast<LPWSTR>(L"Input"),
     sizeof sudPreviewTypes / sizeof sudPreviewTypes[0], sudPreviewTypes},
};

const AMOVIESETUP_FILTER sudEncoder = {&CLSID_M2vEncoder, kFilterName, MERIT_DO_NOT_USE,
                                       sizeof sudPins / sizeof sudPins[0], sudPins};

// Adds or removes the entry in the video compressor category, which is separate from what the base
// classes register out of g_Templates. The calling thread needs COM initialised for the mapper to
// be created.
HRESULT RegisterCompressor(bool add)
{
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&mapper));
    if (FAILED(hr))
        return hr;
    if (add) {
        REGFILTER2 rf = {};
        // Version 1 selects the cPins and rgPins form of the structure. The cast below relies on
        // AMOVIESETUP_PIN having the same layout as REGFILTERPINS.
        rf.dwVersion = 1;
        rf.dwMerit = MERIT_DO_NOT_USE;
        rf.cPins = sizeof sudPins / sizeof sudPins[0];
        rf.rgPins = reinterpret_cast<const REGFILTERPINS*>(sudPins);
        // The filter name also serves as the instance name, and UnregisterFilter below finds the
        // entry by that same string; the two calls must stay in step.
        hr = mapper->RegisterFilter(CLSID_M2vEncoder, kFilterName, nullptr, &CLSID_VideoCompressorCategory, kFilterName,
                                    &rf);
    } else {
        hr = mapper->UnregisterFilter(&CLSID_VideoCompressorCategory, kFilterName, CLSID_M2vEncoder);
    }
    mapper->Release();
    return hr;
}

// The filter's class id and names for the module's traces: set when the
// module is initialised, again when it loads.
CLSID g_filterClsid;
char g_filterName[64];
wchar_t g_filterNameW[64];

// Constructed with the module's other globals, so the class id and the counter frequency are set
// before a filter can be created.
struct ModuleStart {
    ModuleStart()
    {
        g_filterClsid = CLSID_M2vEncoder;
        M2vResetTimingStatistics();
    }
} g_moduleStart;

// The base classes call this from the DLL entry point, with TRUE on process attach and FALSE on
// detach. It therefore runs under the loader lock and must not load libraries or wait for other
// threads.
void CALLBACK LoadFilterTemplate(BOOL loading, const CLSID* clsid)
{
    if (!loading) {
        DbgLog((LOG_TRACE, 1, "Unloading %s", g_filterName));
        return;
    }
    g_filterClsid = *clsid;
    lstrcpynW(g_filterNameW, kFilterName, sizeof g_filterNameW / sizeof g_filterNameW[0]);
    WideCharToMultiByte(CP_ACP, 0, kFilterName, -1, g_filterName, sizeof g_filterName, nullptr, nullptr);
    DbgLog((LOG_TRACE, 1, "Loading DirectShow Filter:\r\nName: %s\r\nCLSID: {%lx-%x-%x-...}", g_filterName,
            g_filterClsid.Data1, g_filterClsid.Data2, g_filterClsid.Data3));
}

}  // namespace

// The base classes link to g_Templates and g_cTemplates by name, so both stay outside the
// anonymous namespace. Only the filter's entry carries setup data; the pages are registered as
// plain COM classes.
CFactoryTemplate g_Templates[] = {
    {kFilterName, &CLSID_M2vEncoder, m2vEnc::CreateInstance, LoadFilterTemplate, &sudEncoder},
    {L"Tervalis MPEG Video Property Page", &CLSID_M2vEncoderInfoPage, M2vInfoPage::CreateInstance, nullptr, nullptr},
    {L"Tervalis MPEG Video Options Page", &CLSID_M2vEncoderOptionsPage, M2vOptionsPage::CreateInstance, nullptr,
     nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer()
{
    DbgLog((LOG_TRACE, 1, "DllRegisterServer"));
    // The classes go first, and a failure here leaves the compressor category untouched.
    HRESULT hr = AMovieDllRegisterServer2(TRUE);
    if (FAILED(hr))
        return hr;
    return RegisterCompressor(true);
}

STDAPI DllUnregisterServer()
{
    DbgLog((LOG_TRACE, 1, "DllUnregisterServer"));
    // The result is ignored, so that a category entry already gone does not keep the classes
    // registered.
    RegisterCompressor(false);
    return AMovieDllRegisterServer2(FALSE);
}
