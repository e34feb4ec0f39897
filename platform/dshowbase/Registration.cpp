// Self-registration of filter modules: server keys and filter-mapper entries.
#include "ClassFactory.h"
#include "DebugTrace.h"

#include <cstdio>
#include <string>

namespace {

// Converts to the ANSI code page for the registry's A functions. A null string or a failed
// conversion gives an empty string.
std::string Narrow(LPCWSTR s)
{
    if (!s)
        return std::string();
    int n = WideCharToMultiByte(CP_ACP, 0, s, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, s, -1, &out[0], n, nullptr, nullptr);
    // With a length of -1 the count includes the terminator: L"abc" gives n = 4, and the string is
    // cut to 3.
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

std::string ClsidKeyName(const CLSID& clsid)
{
    // The text of a GUID takes 38 characters and a terminator, so 40 is enough.
    WCHAR wide[40] = {};
    StringFromGUID2(clsid, wide, 40);
    return "CLSID\\" + Narrow(wide);
}

// A null name sets the key's default value. The size written must include the terminator, hence
// the + 1.
LONG SetStringValue(HKEY key, const char* name, const std::string& value)
{
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
}

}  // namespace

// Writes the description as the default value of the CLSID key, then the file name and threading
// model into a subkey named by szServerType. The first failing step skips the later ones and gives
// SELFREG_E_CLASS; what was written before it stays.
STDAPI AMovieSetupRegisterServer(const CLSID& clsServer, LPCWSTR szDescription, LPCWSTR szFileName,
                                 LPCWSTR szThreadingModel, LPCWSTR szServerType)
{
    std::string key = ClsidKeyName(clsServer);
    HKEY hkClsid = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &hkClsid, nullptr) !=
        ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    LONG rc = SetStringValue(hkClsid, nullptr, Narrow(szDescription));
    HKEY hkServer = nullptr;
    if (rc == ERROR_SUCCESS)
        rc = RegCreateKeyExA(hkClsid, Narrow(szServerType).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &hkServer,
                             nullptr);
    // Closed before rc is tested, so that both outcomes release it. hkServer is a separate handle
    // and stays usable.
    RegCloseKey(hkClsid);
    if (rc != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    rc = SetStringValue(hkServer, nullptr, Narrow(szFileName));
    if (rc == ERROR_SUCCESS)
        rc = SetStringValue(hkServer, "ThreadingModel", Narrow(szThreadingModel));
    RegCloseKey(hkServer);
    return rc == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

STDAPI AMovieSetupUnregisterServer(const CLSID& clsServer)
{
    // Deletes the server subkey along with the CLSID key. A key that is already missing counts as
    // success, so unregistering twice works.
    LONG rc = RegDeleteTreeA(HKEY_CLASSES_ROOT, ClsidKeyName(clsServer).c_str());
    return (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) ? S_OK : SELFREG_E_CLASS;
}

STDAPI AMovieSetupRegisterFilter2(const AMOVIESETUP_FILTER* psetupdata, IFilterMapper2* pIFM2, BOOL bRegister,
                                  const CLSID* pCategory)
{
    if (!psetupdata || !pIFM2)
        return E_POINTER;
    // A null pCategory selects the legacy filter category, for registering and unregistering
    // alike, so both calls must pass the same category.
    const CLSID* category = pCategory ? pCategory : &CLSID_LegacyAmFilterCategory;
    if (!bRegister) {
        HRESULT hr = pIFM2->UnregisterFilter(category, nullptr, *psetupdata->clsID);
        // A filter that was never registered is unregistered already.
        if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || hr == VFW_E_NOT_FOUND)
            hr = S_OK;
        return hr;
    }
    REGFILTER2 rf2 = {};
    // Version 1 makes the mapper read the pins from cPins and rgPins. The pin array still belongs
    // to psetupdata, which must outlive the call.
    rf2.dwVersion = 1;
    rf2.dwMerit = psetupdata->dwMerit;
    rf2.cPins = psetupdata->nPins;
    rf2.rgPins = psetupdata->lpPin;
    return pIFM2->RegisterFilter(*psetupdata->clsID, psetupdata->strName, nullptr, category, nullptr, &rf2);
}
