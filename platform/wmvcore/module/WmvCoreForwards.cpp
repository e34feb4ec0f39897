// Every other entry of wmvcore.dll goes to the platform's own, loaded by
// its full path from the system folder: this DLL lies beside the program
// under the platform's name, so every module of the process that imports
// wmvcore (the platform's ASF reader and writer among them) is bound to it,
// and an entry missing here would end the process at the first call.
#include <windows.h>

#include <string>

namespace {

HMODULE ThisModule()
{
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ThisModule), &self);
    return self;
}

// The platform's wmvcore.dll, loaded once; null when it is missing, or when
// the loader hands back this module for the path (a call would come back
// here for ever).
HMODULE PlatformModule()
{
    static const HMODULE platform = [] {
        char folder[MAX_PATH] = {};
        const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
        if (length == 0 || length >= MAX_PATH)
            return HMODULE(nullptr);
        const std::string path = std::string(folder) + "\\wmvcore.dll";
        HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (module && module == ThisModule()) {
            FreeLibrary(module);
            return HMODULE(nullptr);
        }
        return module;
    }();
    return platform;
}

template <typename Fn> Fn PlatformEntry(const char* name)
{
    HMODULE platform = PlatformModule();
    return platform ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(platform, name))) : nullptr;
}

}  // namespace

// An entry with its parameters as the platform declares them (the callee
// pops them, so their size must match); E_NOTIMPL without the platform's.
#define MVX_FORWARD(name, params, args)                                                                                \
    extern "C" HRESULT WINAPI name params                                                                              \
    {                                                                                                                  \
        using Fn = HRESULT(WINAPI*) params;                                                                            \
        static const Fn target = PlatformEntry<Fn>(#name);                                                             \
        return target ? target args : E_NOTIMPL;                                                                       \
    }

MVX_FORWARD(WMCheckURLExtension, (LPCWSTR url), (url))
MVX_FORWARD(WMCheckURLScheme, (LPCWSTR url), (url))
MVX_FORWARD(WMCreateBackupRestorer, (IUnknown * callback, void** backup), (callback, backup))
MVX_FORWARD(WMCreateBackupRestorerPrivate, (IUnknown * callback, void** backup), (callback, backup))
MVX_FORWARD(WMCreateEditor, (void** editor), (editor))
MVX_FORWARD(WMCreateIndexer, (void** indexer), (indexer))
MVX_FORWARD(WMCreateReader, (IUnknown * reserved, DWORD rights, void** reader), (reserved, rights, reader))
MVX_FORWARD(WMCreateReaderPriv, (void** reader), (reader))
MVX_FORWARD(WMCreateSyncReader, (IUnknown * reserved, DWORD rights, void** reader), (reserved, rights, reader))
MVX_FORWARD(WMCreateSyncReaderPriv, (void** reader), (reader))
MVX_FORWARD(WMCreateWriterNetworkSink, (void** sink), (sink))
MVX_FORWARD(WMCreateWriterPriv, (void** writer), (writer))
MVX_FORWARD(WMCreateWriterPushSink, (void** sink), (sink))
MVX_FORWARD(WMIsAvailableOffline, (LPCWSTR url, LPCWSTR language, BOOL* available), (url, language, available))
MVX_FORWARD(WMIsContentProtected, (LPCWSTR file, BOOL* protectedContent), (file, protectedContent))
MVX_FORWARD(WMValidateData, (BYTE * data, DWORD* size), (data, size))
