/*
 * Names the running Windows version and finds the installed DirectX version. For Windows,
 * GetVersionExA fills a record and FormatWindowsVersionName turns it into text, asking a
 * WindowsVersionProbe for what the record does not tell. For DirectX, GetDirectXVersion first asks
 * the diagnostics provider through COM and, if that fails, judges by the versions of system files.
 * Both ways deliver the same three values, major, minor and a letter that is blank when there is
 * none, from which the number and the text are made.
 */
#include "SystemInfo.h"

#include "DebugTrace.h"

#include <cstdio>
#include <cstring>
#include <objbase.h>
#include <oleauto.h>
#include <string>
#include <vector>

namespace {

OSVERSIONINFOEXA g_versionRecord;

// Fills text and returns a pointer into it, valid until text changes. The second character of the
// service-pack field tells the releases of one version apart: 4.10 with 'A' there gives "Microsoft
// Windows 98 SE ".
const char* platform9xName(const OSVERSIONINFOEXA& v, std::string& text)
{
    text = "Microsoft Windows 9x / Unknown";
    if (v.dwMajorVersion != 4)
        return text.c_str();
    const char marker = v.szCSDVersion[1];
    if (v.dwMinorVersion == 0) {
        text = "Microsoft Windows 95";
        if (marker == 'C' || marker == 'B')
            text += " (OSR2) ";
    } else if (v.dwMinorVersion == 10) {
        text = "Microsoft Windows 98";
        if (marker == 'A')
            text += " SE ";
    } else if (v.dwMinorVersion == 90) {
        text = "Microsoft Windows ME";
    }
    return text.c_str();
}

std::string ntName(const OSVERSIONINFOEXA& v)
{
    if (v.dwMajorVersion < 5)
        return "Microsoft Windows NT";
    if (v.dwMajorVersion == 5) {
        switch (v.dwMinorVersion) {
        case 0:
            return "Microsoft Windows 2000";
        case 1:
            return "Microsoft Windows XP";
        case 2:
            return "Microsoft Windows Server 2003";
        default:
            return "Microsoft Windows NT based";
        }
    }
    if (v.dwMajorVersion == 6)
        return v.dwMinorVersion == 0 ? "Microsoft Windows Vista" : "Microsoft Windows Vista or later";
    return "Microsoft Windows NT/Unknown";
}

// Needs a record filled in its extended form, since the plain one has no suite mask or product
// type. The result brings its own blanks at both ends; it is empty for an unknown product type and
// for a 5.x server other than 5.0 and 5.2.
std::string ntExtendedEdition(const OSVERSIONINFOEXA& v)
{
    const WORD suite = v.wSuiteMask;
    const bool datacenter = suite & VER_SUITE_DATACENTER;
    const bool enterprise = suite & VER_SUITE_ENTERPRISE;
    if (v.wProductType == VER_NT_WORKSTATION) {
        if (v.dwMajorVersion == 4)
            return " Workstation 4.0 ";
        return (suite & VER_SUITE_PERSONAL) ? " Home Edition " : " Professional ";
    }
    if (v.wProductType != VER_NT_DOMAIN_CONTROLLER && v.wProductType != VER_NT_SERVER)
        return "";
    if (v.dwMajorVersion == 5 && v.dwMinorVersion == 2) {
        if (datacenter)
            return " Datacenter Edition ";
        if (enterprise)
            return " Enterprise Edition ";
        if (suite == VER_SUITE_BLADE)
            return " Web Edition ";
        return " Standard Edition ";
    }
    if (v.dwMajorVersion == 5 && v.dwMinorVersion == 0) {
        if (datacenter)
            return " Datacenter Server ";
        if (enterprise)
            return " Advanced Server ";
        return " Server ";
    }
    if (v.dwMajorVersion == 5)
        return "";
    if (v.dwMajorVersion == 6)
        return " Longhorn Server ";
    return enterprise ? " Server 4.0, Enterprise Edition " : " Server 4.0 ";
}

// text must hold WINDOWS_VERSION_TEXT_SIZE bytes; a longer name is cut to leave room for the NUL.
void copyOut(const std::string& s, char* text)
{
    size_t n = s.size() < WINDOWS_VERSION_TEXT_SIZE - 1 ? s.size() : WINDOWS_VERSION_TEXT_SIZE - 1;
    std::memcpy(text, s.data(), n);
    text[n] = 0;
}

// The service-pack text as a bounded C string (the record's field need not
// be terminated).
std::string servicePack(const OSVERSIONINFOEXA& v)
{
    return std::string(v.szCSDVersion, strnlen(v.szCSDVersion, sizeof v.szCSDVersion - 1));
}

}  // namespace

WindowsVersionProbe WindowsVersionProbe::Registry()
{
    WindowsVersionProbe probe;
    probe.productType = [](char* value, DWORD size) {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", 0, KEY_QUERY_VALUE,
                          &key) != ERROR_SUCCESS)
            return false;
        DWORD length = size;
        LONG rc = RegQueryValueExA(key, "ProductType", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &length);
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS || length > size)
            return false;
        // A registry text need not be stored with its NUL. One is set after the data, or over the
        // last byte when the data fills the buffer: index 199 when size and length are both 200.
        value[length < size ? length : size - 1] = 0;
        return true;
    };
    probe.hasServicePack6a = [] {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Hotfix\\Q246009", 0,
                          KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    };
    return probe;
}

// Joins family, edition, service pack and version number. An extended 5.1 workstation record with
// the personal suite bit and "Service Pack 2" gives "Microsoft Windows XP Home Edition Service
// Pack 2 V5.1 (Service Pack 2)". Returns 0 when the product type is needed and cannot be read;
// text then holds the family name alone.
int FormatWindowsVersionName(const OSVERSIONINFOEXA& v, bool extended, const WindowsVersionProbe& probe, char* text)
{
    std::string out;
    const std::string sp = servicePack(v);
    switch (v.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        out = "Microsoft Win32s";
        break;
    case VER_PLATFORM_WIN32_WINDOWS:
        platform9xName(v, out);
        break;
    case VER_PLATFORM_WIN32_NT:
        out = ntName(v);
        if (extended) {
            out += ntExtendedEdition(v);
        } else {
            // The probe is told of 200 of the 201 bytes, so the zeroed last one stays as a
            // terminator.
            char product[201] = {};
            if (!probe.productType || !probe.productType(product, 200)) {
                copyOut(out, text);
                return 0;
            }
            if (!lstrcmpiA(product, "WINNT"))
                out += " Workstation ";
            else if (!lstrcmpiA(product, "LANMANNT"))
                out += " Server ";
            else if (!lstrcmpiA(product, "SERVERNT"))
                out += " Advanced Server ";
        }
        // The record says "Service Pack 6" for 6a as well, so the probe decides between them. The
        // copy in brackets below keeps the record's own text.
        if (v.dwMajorVersion == 4 && !lstrcmpiA(sp.c_str(), "Service Pack 6"))
            out += (probe.hasServicePack6a && probe.hasServicePack6a()) ? " Service Pack 6a" : sp;
        else
            out += sp;
        break;
    default:
        out = "Windows - Unknown";
        break;
    }
    // Holds the longest case: two numbers of ten digits, 127 characters of service pack and 6
    // fixed characters make 153, plus the NUL.
    char suffix[160];
    std::snprintf(suffix, sizeof suffix, " V%lu.%lu (%s)", (unsigned long)v.dwMajorVersion,
                  (unsigned long)v.dwMinorVersion, sp.c_str());
    out += suffix;
    copyOut(out, text);
    DbgLog((LOG_TRACE, 0, "Windows Version: %s", text));
    return 1;
}

int GetWindowsVersionName(OSVERSIONINFOEXA& record, char* text, DWORD& major, DWORD& minor)
{
    text[0] = 0;
    std::memset(&record, 0, sizeof record);
    // The size field tells GetVersionExA which form of the record is meant, so it must be set
    // before each call. When both forms are refused, major and minor stay untouched.
    record.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    bool extended = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&record)) != 0;
    if (!extended) {
        record.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&record)))
            return 0;
    }
    major = record.dwMajorVersion;
    minor = record.dwMinorVersion;
    return FormatWindowsVersionName(record, extended, WindowsVersionProbe::Registry(), text);
}

int GetWindowsVersionText(char* text)
{
    DWORD major, minor;
    return GetWindowsVersionName(g_versionRecord, text, major, minor);
}

int CompareVersionNumbers(ULONGLONG a, ULONGLONG b)
{
    DWORD ah = DWORD(a >> 32), bh = DWORD(b >> 32);
    if (ah != bh)
        return ah > bh ? 1 : -1;
    DWORD al = DWORD(a), bl = DWORD(b);
    if (al != bl)
        return al > bl ? 1 : -1;
    return 0;
}

HRESULT GetFileVersionNumber(const char* path, ULONGLONG* version)
{
    if (!path || !version)
        return E_INVALIDARG;
    *version = 0;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0)
        return E_FAIL;
    std::vector<BYTE> block;
    try {
        block.resize(size);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (!GetFileVersionInfoA(path, 0, size, block.data()))
        return E_FAIL;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&info), &length) || !info ||
        length < sizeof(VS_FIXEDFILEINFO))
        return E_FAIL;
    *version = (ULONGLONG(info->dwFileVersionMS) << 32) | info->dwFileVersionLS;
    return S_OK;
}

void DirectXVersionFromFiles(const FileVersionLookup& lookup, DWORD* major, DWORD* minor, char* letter)
{
    *major = 0;
    *minor = 0;
    *letter = ' ';
    auto set = [&](DWORD ma, DWORD mi, char le) {
        *major = ma;
        *minor = mi;
        *letter = le;
    };
    auto read = [&](const char* name, ULONGLONG& v) { return SUCCEEDED(lookup(name, &v)); };
    auto atLeast = [](ULONGLONG v, WORD a, WORD b, WORD c, WORD d) {
        return CompareVersionNumbers(v, MakeVersionNumber(a, b, c, d)) >= 0;
    };
    auto majorWord = [](ULONGLONG v) { return WORD(v >> 48); };
    // Either the 4.x numbering or the 5.x numbering of the same release.
    auto eitherLine = [&](ULONGLONG v, WORD b4, WORD c4, WORD d4, WORD b5, WORD c5, WORD d5) {
        return (majorWord(v) == 4 && atLeast(v, 4, b4, c4, d4)) || (majorWord(v) == 5 && atLeast(v, 5, b5, c5, d5));
    };

    ULONGLONG v;
    if (read("ddraw.dll", v)) {
        if (atLeast(v, 4, 2, 0, 95))
            set(1, 0, ' ');
        if (atLeast(v, 4, 3, 0, 1096))
            set(2, 0, ' ');
        if (atLeast(v, 4, 4, 0, 68))
            set(3, 0, ' ');
    }
    if (read("d3drg8x.dll", v) && atLeast(v, 4, 4, 0, 70))
        set(3, 0, 'a');
    if (read("ddraw.dll", v)) {
        if (atLeast(v, 4, 5, 0, 155))
            set(5, 0, ' ');
        if (atLeast(v, 4, 6, 0, 318))
            set(6, 0, ' ');
        if (atLeast(v, 4, 6, 0, 436))
            set(6, 1, ' ');
    }
    if (read("dplayx.dll", v) && atLeast(v, 4, 6, 3, 518))
        set(6, 1, 'a');
    if (read("ddraw.dll", v) && atLeast(v, 4, 7, 0, 700))
        set(7, 0, ' ');
    if (read("dinput.dll", v) && atLeast(v, 4, 7, 0, 716))
        set(7, 0, 'a');
    if (read("ddraw.dll", v) && eitherLine(v, 8, 0, 400, 1, 2258, 400))
        set(8, 0, ' ');
    if (read("d3d8.dll", v)) {
        if (eitherLine(v, 8, 1, 881, 1, 2600, 881))
            set(8, 1, ' ');
        if (eitherLine(v, 8, 1, 901, 1, 2600, 901))
            set(8, 1, 'a');
    }
    if (read("mpg2splt.ax", v) && atLeast(v, 6, 3, 1, 885))
        set(8, 1, 'b');
    if (read("dpnet.dll", v) && eitherLine(v, 9, 0, 134, 2, 3677, 134))
        set(8, 2, ' ');
    // For 9.0 it is enough that the file's version can be read; the number is not compared.
    if (read("d3d9.dll", v))
        set(9, 0, ' ');
}

HRESULT GetDirectXVersionViaFileVersions(DWORD* major, DWORD* minor, char* letter)
{
    char system[MAX_PATH + 1] = {};
    UINT length = GetSystemDirectoryA(system, MAX_PATH);
    // A length of MAX_PATH or more means that the path did not fit. Without a folder the result is
    // 0.0 with S_OK, so only the numbers show that nothing was found.
    if (length == 0 || length >= MAX_PATH) {
        *major = 0;
        *minor = 0;
        *letter = ' ';
        return S_OK;
    }
    std::string folder(system);
    DirectXVersionFromFiles(
        [&](const char* name, ULONGLONG* v) { return GetFileVersionNumber((folder + "\\" + name).c_str(), v); }, major,
        minor, letter);
    return S_OK;
}

struct DxDiagInitParams {
    DWORD dwSize;
    DWORD dwDxDiagHeaderVersion;
    BOOL bAllowWHQLChecks;
    void* pReserved;
};

// The diagnostics provider's interfaces, in their documented method order.
// They must not have internal linkage: with no visible implementation in
// this program the compiler would otherwise turn every call into a call of
// a pure virtual function.
struct IDxDiagContainerLite : IUnknown {
    // Calls go through table slots counted in the order of declaration, so the methods that are
    // not called here must keep their places too.
    virtual HRESULT STDMETHODCALLTYPE GetNumberOfChildContainers(DWORD*) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumChildContainerNames(DWORD, LPWSTR, DWORD) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChildContainer(LPCWSTR, IDxDiagContainerLite**) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNumberOfProps(DWORD*) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumPropNames(DWORD, WCHAR*, DWORD) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProp(LPCWSTR, VARIANT*) = 0;
};
struct IDxDiagProviderLite : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Initialize(DxDiagInitParams*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRootContainer(IDxDiagContainerLite**) = 0;
};

namespace {
// {A65B8071-3BFE-4213-9A5B-491DA4461CA7}
const CLSID kClsidDxDiagProvider = {0xa65b8071, 0x3bfe, 0x4213, {0x9a, 0x5b, 0x49, 0x1d, 0xa4, 0x46, 0x1c, 0xa7}};
// {9C6B4CB0-23F8-49CC-A3ED-45A55000A6D2}
const IID kIidDxDiagProvider = {0x9c6b4cb0, 0x23f8, 0x49cc, {0xa3, 0xed, 0x45, 0xa5, 0x50, 0x00, 0xa6, 0xd2}};
// {7D0F462F-4064-4862-BC7F-933E5058C10F}
const IID kIidDxDiagContainer = {0x7d0f462f, 0x4064, 0x4862, {0xbc, 0x7f, 0x93, 0x3e, 0x50, 0x58, 0xc1, 0x0f}};

// Accepts the property only as VT_UI4 and otherwise leaves out alone. The VARIANT is cleared on
// both paths, since GetProp may have put a type into it that owns memory.
bool readUint(IDxDiagContainerLite* c, const wchar_t* name, DWORD* out)
{
    VARIANT var;
    VariantInit(&var);
    bool ok = SUCCEEDED(c->GetProp(name, &var)) && var.vt == VT_UI4;
    if (ok)
        *out = var.ulVal;
    VariantClear(&var);
    return ok;
}
}  // namespace

HRESULT GetDirectXVersionViaDxDiag(DWORD* major, DWORD* minor, char* letter)
{
    // S_FALSE, given when COM was already set up on this thread, counts as success and needs its
    // own CoUninitialize. After a failure, such as a different threading model, none may follow.
    const bool initialised = SUCCEEDED(CoInitialize(nullptr));
    bool gotAll = false;
    IDxDiagProviderLite* provider = nullptr;
    if (SUCCEEDED(CoCreateInstance(kClsidDxDiagProvider, nullptr, CLSCTX_INPROC_SERVER, kIidDxDiagProvider,
                                   reinterpret_cast<void**>(&provider)))) {
        DxDiagInitParams params = {sizeof(DxDiagInitParams), 111, FALSE, nullptr};
        IDxDiagContainerLite* root = nullptr;
        IDxDiagContainerLite* system = nullptr;
        if (SUCCEEDED(provider->Initialize(&params)) && SUCCEEDED(provider->GetRootContainer(&root)) &&
            SUCCEEDED(root->GetChildContainer(L"DxDiag_SystemInfo", &system))) {
            // major may be written although minor then fails. GetDirectXVersion copes with this,
            // as its fallback sets all three values again.
            bool ok =
                readUint(system, L"dwDirectXVersionMajor", major) && readUint(system, L"dwDirectXVersionMinor", minor);
            if (ok) {
                VARIANT var;
                VariantInit(&var);
                ok = SUCCEEDED(system->GetProp(L"szDirectXVersionLetter", &var)) && var.vt == VT_BSTR;
                if (ok) {
                    char text[10] = {};
                    // One byte less than the buffer is offered, so the zeroed last byte ends the
                    // text. An empty letter becomes a blank.
                    WideCharToMultiByte(CP_ACP, 0, var.bstrVal, -1, text, sizeof text - 1, nullptr, nullptr);
                    *letter = text[0] ? text[0] : ' ';
                }
                VariantClear(&var);
            }
            gotAll = ok;
        }
        if (system)
            system->Release();
        if (root)
            root->Release();
        provider->Release();
    }
    // Comes after the releases above, because COM may unload the provider's library here.
    if (initialised)
        CoUninitialize();
    return gotAll ? S_OK : E_FAIL;
}

DWORD DirectXVersionNumber(DWORD major, DWORD minor, char letter)
{
    // The letter takes the lowest byte, 1 for 'a' and 0 for a blank: 9.0c gives 9 * 65536 + 3, or
    // 0x00090003, and 8.1b gives 0x00080102. Later releases thus have larger numbers.
    DWORD letterNumber = (letter >= 'a' && letter <= 'z') ? DWORD(letter - 'a' + 1) : 0;
    return major * 65536 + minor * 256 + letterNumber;
}

HRESULT GetDirectXVersion(DWORD* version, char* text, int textSize)
{
    // Both outputs are optional and cleared first, so a failure leaves 0 and an empty text.
    if (version)
        *version = 0;
    if (text && textSize >= 1)
        text[0] = 0;
    DWORD major = 0, minor = 0;
    char letter = ' ';
    if (FAILED(GetDirectXVersionViaDxDiag(&major, &minor, &letter)) &&
        FAILED(GetDirectXVersionViaFileVersions(&major, &minor, &letter)))
        return E_FAIL;
    // DirectXVersionNumber counts lower-case letters only; an upper-case one would be lost from
    // the number.
    if (letter >= 'A' && letter <= 'Z')
        letter = char(letter - 'A' + 'a');
    if (version)
        *version = DirectXVersionNumber(major, minor, letter);
    if (text && textSize >= 1) {
        if (letter == ' ')
            std::snprintf(text, textSize, "%lu.%lu", (unsigned long)major, (unsigned long)minor);
        else
            std::snprintf(text, textSize, "%lu.%lu%c", (unsigned long)major, (unsigned long)minor, letter);
        text[textSize - 1] = 0;
    }
    return S_OK;
}
