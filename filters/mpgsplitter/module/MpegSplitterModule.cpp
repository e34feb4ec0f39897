// The mpgsplitter filter module: its class factory table, its registration
// (with the check bytes that name transport streams) and the clean-up of a
// stale ".ts" extension mapping.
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

// The platform's source lookup names a file by the check bytes registered
// under its stream subtypes; without an entry for transport streams it
// calls them unknown and no splitter step takes them. The entry names the
// sync byte of three packets in a row, of 188 bytes or (Blu-ray and AVCHD
// files) of 192 with a time code in front, and sends such files to the
// File Source (Async.) that feeds this splitter.
const char kTransportKey[] =
    "Media Type\\{e436eb83-524f-11ce-9f53-0020af0ba770}\\{e06d8023-db46-11cf-b4d1-00805f6cbbea}";
const char kAsyncReader[] = "{e436ebb5-524f-11ce-9f53-0020af0ba770}";
const char* const kTransportChecks[] = {"0,1,,47,188,1,,47,376,1,,47", "4,1,,47,196,1,,47,388,1,,47"};

// Registers the entry where the subtype has none (another product's stays).
void RegisterTransportCheckBytes()
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, kTransportKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition) !=
        ERROR_SUCCESS)
        return;
    if (disposition == REG_CREATED_NEW_KEY) {
        for (size_t i = 0; i < sizeof kTransportChecks / sizeof kTransportChecks[0]; ++i) {
            char name[4];
            StringCchPrintfA(name, sizeof name, "%u", static_cast<unsigned>(i));
            RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(kTransportChecks[i]),
                           static_cast<DWORD>(strlen(kTransportChecks[i]) + 1));
        }
        RegSetValueExA(key, "Source Filter", 0, REG_SZ, reinterpret_cast<const BYTE*>(kAsyncReader),
                       sizeof kAsyncReader);
    }
    RegCloseKey(key);
}

// Removes the entry when it is the one this module writes.
void UnregisterTransportCheckBytes()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kTransportKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    char first[64] = {};
    DWORD size = sizeof first - 1;
    DWORD type = 0;
    const bool ours =
        RegQueryValueExA(key, "0", nullptr, &type, reinterpret_cast<BYTE*>(first), &size) == ERROR_SUCCESS &&
        type == REG_SZ && strcmp(first, kTransportChecks[0]) == 0;
    RegCloseKey(key);
    if (ours)
        RegDeleteKeyA(HKEY_CLASSES_ROOT, kTransportKey);
}

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"Tervalis MPEG Splitter", &CLSID_MpegSplitter, MpegDemuxFilter::CreateInstance, nullptr, &sudMpegSplitter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer()
{
    RemoveStaleTsMapping();
    RegisterTransportCheckBytes();
    return AMovieDllRegisterServer2(TRUE);
}

STDAPI DllUnregisterServer()
{
    UnregisterTransportCheckBytes();
    return AMovieDllRegisterServer2(FALSE);
}
