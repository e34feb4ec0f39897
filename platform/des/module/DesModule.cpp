// The editing services module: the timeline and the two render engines.
// It takes the timeline's class only where the registered one cannot make
// a track (it keeps that server's path and gives the class back on
// unregistration), and the engines only where no other module serves them.
#include "../RenderEngine.h"
#include "../Timeline.h"

#include <string>

// The order matters: RegisterTimeline uses entry 0, and RegisterEngines runs from entry 1 to the
// end.
CFactoryTemplate g_Templates[] = {
    {L"Timeline", &CLSID_AMTimeline, CreateInstanceOf<Timeline>, nullptr, nullptr},
    {L"Render Engine", &CLSID_RenderEngine, CreateRenderEngine, nullptr, nullptr},
    {L"Smart Render Engine", &CLSID_SmartRenderEngine, CreateSmartRenderEngine, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

namespace {

// Under the class key: the server path we replaced.
const char kReplacedValue[] = "MorvantixReplaced";

std::string ClassKey(const CLSID& clsid)
{
    WCHAR guid[40] = {};
    StringFromGUID2(clsid, guid, 40);
    char narrow[40] = {};
    WideCharToMultiByte(CP_ACP, 0, guid, -1, narrow, sizeof narrow, nullptr, nullptr);
    return std::string("CLSID\\") + narrow;
}

// Returns an empty string for a missing key or value, for a type that is not a string and for text
// longer than the 519 bytes offered. One byte of the zeroed buffer is held back, so data stored
// without a terminator still ends in one. A null value name reads the key's default value.
std::string ReadString(const std::string& key, const char* value)
{
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return std::string();
    char buf[MAX_PATH * 2] = {};
    DWORD size = sizeof buf - 1;
    DWORD type = 0;
    LONG rc = RegQueryValueExA(k, value, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) ? std::string(buf) : std::string();
}

bool WriteString(const std::string& key, const char* value, const std::string& text)
{
    HKEY k = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LONG rc = RegSetValueExA(k, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1));
    RegCloseKey(k);
    return rc == ERROR_SUCCESS;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return Lower(slash == std::string::npos ? path : path.substr(slash + 1));
}

std::string OurPath()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(g_hInst, path, MAX_PATH);
    return path;
}

bool IsOurs(const std::string& server)
{
    // Only the file names are compared, without regard to case, so a copy of this module in
    // another directory counts as ours too.
    return !server.empty() && BaseName(server) == BaseName(OurPath());
}

// Whether the registered timeline makes track nodes with a track interface.
bool RegisteredTimelineMakesTracks()
{
    // COM must be initialised on the calling thread. A created node is not proof enough, so the
    // track interface is asked for as well.
    IAMTimeline* timeline = nullptr;
    if (FAILED(CoCreateInstance(CLSID_AMTimeline, nullptr, CLSCTX_INPROC_SERVER, IID_IAMTimeline,
                                reinterpret_cast<void**>(&timeline))))
        return false;
    bool ok = false;
    IAMTimelineObj* node = nullptr;
    if (SUCCEEDED(timeline->CreateEmptyNode(&node, TIMELINE_MAJOR_TYPE_TRACK)) && node) {
        IAMTimelineTrack* track = nullptr;
        ok = SUCCEEDED(node->QueryInterface(IID_IAMTimelineTrack, reinterpret_cast<void**>(&track))) && track;
        if (track)
            track->Release();
        node->Release();
    }
    timeline->Release();
    return ok;
}

std::wstring Wide(const std::string& s)
{
    std::wstring w(s.size() + 1, L'\0');
    // The -1 makes the count include the terminator: for "abc" there is room for 4 characters, n
    // is 4, and the string is cut to 3.
    const int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &w[0], static_cast<int>(w.size()));
    w.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return w;
}

HRESULT RegisterTimeline()
{
    const std::string key = ClassKey(CLSID_AMTimeline);
    const std::string server = ReadString(key + "\\InprocServer32", nullptr);
    // The other server's path is saved before AMovieSetupRegisterServer overwrites it. On a
    // repeated registration the server is already ours, so this block is skipped and the path
    // saved the first time is kept.
    if (!server.empty() && !IsOurs(server)) {
        if (RegisteredTimelineMakesTracks())
            return S_OK;  // a full timeline is there: leave it
        WriteString(key, kReplacedValue, server);
    }
    return AMovieSetupRegisterServer(CLSID_AMTimeline, g_Templates[0].m_Name, Wide(OurPath()).c_str());
}

HRESULT UnregisterTimeline()
{
    const std::string key = ClassKey(CLSID_AMTimeline);
    // A server that is not ours, or none at all, is left as it is.
    if (!IsOurs(ReadString(key + "\\InprocServer32", nullptr)))
        return S_OK;
    // Without a saved path the whole class registration is removed; with one, only the server path
    // is put back.
    const std::string replaced = ReadString(key, kReplacedValue);
    if (replaced.empty())
        return AMovieSetupUnregisterServer(CLSID_AMTimeline);
    if (!WriteString(key + "\\InprocServer32", nullptr, replaced))
        return SELFREG_E_CLASS;
    // The saved path is dropped only after it has been restored, so a failed write can be tried
    // again.
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_WRITE, &k) == ERROR_SUCCESS) {
        RegDeleteValueA(k, kReplacedValue);
        RegCloseKey(k);
    }
    return S_OK;
}

HRESULT RegisterEngines(bool reg)
{
    // A failing engine does not keep the next from being handled; the first failure is returned at
    // the end. When unregistering, an absent server counts as done.
    HRESULT first = S_OK;
    for (int i = 1; i < g_cTemplates; i++) {
        const CLSID& clsid = *g_Templates[i].m_ClsID;
        const std::string server = ReadString(ClassKey(clsid) + "\\InprocServer32", nullptr);
        if (!server.empty() && !IsOurs(server))
            continue;  // another module serves it
        HRESULT hr = reg ? AMovieSetupRegisterServer(clsid, g_Templates[i].m_Name, Wide(OurPath()).c_str())
                         : (server.empty() ? S_OK : AMovieSetupUnregisterServer(clsid));
        if (FAILED(hr) && SUCCEEDED(first))
            first = hr;
    }
    return first;
}

}  // namespace

STDAPI DllRegisterServer()
{
    // RegisterTimeline may create the registered timeline, which needs COM. CoUninitialize is
    // called only if this call succeeded, S_FALSE included, to keep the two balanced when the
    // thread is already set up in another mode.
    const HRESULT com = CoInitialize(nullptr);
    HRESULT hr = RegisterTimeline();
    if (SUCCEEDED(hr))
        hr = RegisterEngines(true);
    if (SUCCEEDED(com))
        CoUninitialize();
    return hr;
}

STDAPI DllUnregisterServer()
{
    // Both parts run even if the first fails, and the timeline's error takes precedence.
    HRESULT hr = UnregisterTimeline();
    HRESULT hrEngines = RegisterEngines(false);
    return FAILED(hr) ? hr : hrEngines;
}
