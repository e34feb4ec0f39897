// The module of the media file reader's stand-ins. The WM ASF Reader takes
// the platform's class (Wine's reader goes through the machine's GStreamer
// plug-ins, which may lack Windows Media altogether); the program creates
// it by class id for ".wmv", ".wma" and ".asf" files. The QuickTime source
// has a class of its own; the program creates it by class id for the
// QuickTime family, and the family's extensions name it as their source
// filter, so that rendering such a file in any graph finds it.
#include "../AsfReaderFilter.h"
#include "../QuickTimeSourceFilter.h"

#include <string>

namespace {

const AMOVIESETUP_MEDIATYPE sudOutputs[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24},
                                            {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM}};
const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, TRUE, &CLSID_NULL, nullptr, 2, sudOutputs},
};
const AMOVIESETUP_FILTER sudReader = {&CLSID_WMAsfReaderStandIn, L"WM ASF Reader", MERIT_UNLIKELY, 1, sudPins};
const AMOVIESETUP_FILTER sudQuickTime = {&CLSID_QuickTimeSourceStandIn, L"QuickTime Source", MERIT_UNLIKELY, 1,
                                         sudPins};

// HKEY_CLASSES_ROOT\Media Type\Extensions\.<extension>, whose value "Source
// Filter" names the source filter of files with that extension.
std::string ExtensionKey(const char* extension)
{
    return std::string("Media Type\\Extensions\\.") + extension;
}

HRESULT RegisterExtensions(bool add)
{
    WCHAR wide[40] = {};
    StringFromGUID2(CLSID_QuickTimeSourceStandIn, wide, 40);
    char clsid[40] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, clsid, sizeof clsid, nullptr, nullptr);
    for (const char* const* extension = kQuickTimeExtensions; *extension; ++extension) {
        const std::string key = ExtensionKey(*extension);
        if (!add) {
            RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
            continue;
        }
        HKEY handle = nullptr;
        LONG rc =
            RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr);
        if (rc == ERROR_SUCCESS) {
            rc = RegSetValueExA(handle, "Source Filter", 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid),
                                static_cast<DWORD>(lstrlenA(clsid) + 1));
            RegCloseKey(handle);
        }
        if (rc != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(rc);
    }
    return S_OK;
}

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"WM ASF Reader", &CLSID_WMAsfReaderStandIn, CAsfReaderFilter::CreateInstance, nullptr, &sudReader},
    {L"QuickTime Source", &CLSID_QuickTimeSourceStandIn, CQuickTimeSourceFilter::CreateInstance, nullptr,
     &sudQuickTime},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer()
{
    const HRESULT hr = AMovieDllRegisterServer2(TRUE);
    return FAILED(hr) ? hr : RegisterExtensions(true);
}

STDAPI DllUnregisterServer()
{
    RegisterExtensions(false);
    return AMovieDllRegisterServer2(FALSE);
}
