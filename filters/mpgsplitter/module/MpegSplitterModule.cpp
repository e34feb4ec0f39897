// The mpgsplitter filter module: its class factory table, its registration
// and the clean-up of a stale ".ts" extension mapping.
#include "MpegDemuxFilter.h"

#include <DebugTrace.h>

#include <strsafe.h>

namespace {

const AMOVIESETUP_MEDIATYPE sudInputTypes[] = {
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG1System},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_PROGRAM},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_TRANSPORT},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_PVA},
    {&MEDIATYPE_Stream, &GUID_NULL},
};

const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr,
     sizeof sudInputTypes / sizeof sudInputTypes[0], sudInputTypes},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 0, nullptr},
};

// The program creates the splitter by class id; this merit keeps the
// graph builders of other programs from inserting it on their own.
constexpr DWORD kSplitterMerit = 0x200000;

const AMOVIESETUP_FILTER sudMpegSplitter = {&CLSID_MpegSplitter, L"Tervalis MPEG Splitter", kSplitterMerit,
                                            sizeof sudPins / sizeof sudPins[0], sudPins};

const char kExtensionsKey[] = "Media Type\\Extensions";
const char kTsExtension[] = ".ts";

// True when the class named by text has an in-process server registered.
bool IsRegisteredClass(const char* text)
{
    char key[96];
    if (FAILED(StringCchPrintfA(key, sizeof key, "CLSID\\%s\\InprocServer32", text)))
        return false;
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

// A ".ts" extension mapping sends transport streams to its source filter
// instead of the File Source (Async.) that feeds this splitter. Only a
// mapping whose source filter is no longer registered is removed (it
// would make such files fail to open); a working mapping belongs to
// another product and stays.
void RemoveStaleTsMapping()
{
    HKEY extensions = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kExtensionsKey, 0, KEY_ALL_ACCESS, &extensions) != ERROR_SUCCESS)
        return;
    HKEY ts = nullptr;
    if (RegOpenKeyExA(extensions, kTsExtension, 0, KEY_READ, &ts) == ERROR_SUCCESS) {
        char source[64] = {};
        DWORD size = sizeof source - 1;
        DWORD type = 0;
        const LONG read = RegQueryValueExA(ts, "Source Filter", nullptr, &type, reinterpret_cast<BYTE*>(source), &size);
        RegCloseKey(ts);
        if (read == ERROR_SUCCESS && type == REG_SZ && !IsRegisteredClass(source)) {
            const LONG removed = RegDeleteKeyA(extensions, kTsExtension);
            DbgLog((LOG_TRACE, 1, "mpgsplitter: stale .ts mapping to %s removed (%ld)", source, removed));
        }
    }
    RegCloseKey(extensions);
}

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"Tervalis MPEG Splitter", &CLSID_MpegSplitter, MpegDemuxFilter::CreateInstance, nullptr, &sudMpegSplitter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer()
{
    RemoveStaleTsMapping();
    return AMovieDllRegisterServer2(TRUE);
}

STDAPI DllUnregisterServer()
{
    return AMovieDllRegisterServer2(FALSE);
}
