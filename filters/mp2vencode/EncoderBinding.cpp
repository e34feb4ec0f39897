/*
 * Finds the engine DLL, resolves its functions, checks its version and keeps the outcome in one
 * record for the process. LoadEncoder calls Bind only from the not-loaded state; on failure Forget
 * frees the module but keeps the state, so later calls return the same failure without another
 * attempt. The pointers in the record can be called only while its state is ENCODER_READY.
 * UnloadEncoder clears them for everyone holding the reference from BoundEncoder.
 */
#include "EncoderBinding.h"

#include <stdio.h>
#include <string.h>

#include "DebugTrace.h"

namespace {

EncoderEngine g_engine = {{0}, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ENCODER_NOT_LOADED};

// The engine beside the module that holds this code; false when the
// module's folder is too long for the record.
bool PathBesideModule(char* out, size_t size)
{
    HMODULE self = nullptr;
    // Looking up an address inside this function finds the module that contains this code, not the
    // host program. The reference count stays unchanged, so there is no handle to release.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&PathBesideModule), &self))
        return false;
    char module[MAX_PATH + 1];
    const DWORD n = GetModuleFileNameA(self, module, MAX_PATH);
    // A return of MAX_PATH means that the path was cut, and a cut path must not be used to form
    // the folder.
    if (n == 0 || n >= MAX_PATH)
        return false;
    module[n] = 0;
    char* slash = strrchr(module, '\\');
    char* other = strrchr(module, '/');
    if (other > slash)
        slash = other;
    if (!slash)
        return false;
    // Cuts behind the last separator, which stays so that the DLL name can follow it directly.
    slash[1] = 0;
    const int written = snprintf(out, size, "%s%s", module, MPV2ENGINE_DLL_NAME);
    // snprintf returns the length it needed, so a value of size or more reveals truncation.
    return written > 0 && (size_t)written < size;
}

template <typename T> T Resolve(HMODULE module, const char* name)
{
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

int Bind()
{
    EncoderEngine& e = g_engine;
    char path[sizeof e.path];
    if (PathBesideModule(path, sizeof path)) {
        // With this flag and a full path, Windows looks for the engine's own dependencies in the
        // engine's folder instead of the host program's.
        e.module = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (e.module)
            snprintf(e.path, sizeof e.path, "%s", path);
    }
    if (!e.module) {
        e.module = LoadLibraryA(MPV2ENGINE_DLL_NAME);
        // The search path decided which file was loaded, so its real location is asked for.
        if (e.module && GetModuleFileNameA(e.module, path, sizeof path) > 0) {
            path[sizeof path - 1] = 0;
            snprintf(e.path, sizeof e.path, "%s", path);
        }
    }
    if (!e.module)
        return ENCODER_NO_MODULE;
    e.DllVersion = Resolve<mpv2engine_DllVersionFn>(e.module, "mpv2engine_DllVersion");
    e.Init = Resolve<mpv2engine_InitFn>(e.module, "mpv2engine_Init");
    e.Finish = Resolve<mpv2engine_FinishFn>(e.module, "mpv2engine_Finish");
    e.Cmd = Resolve<mpv2engine_CmdFn>(e.module, "mpv2engine_Cmd");
    e.Encode = Resolve<mpv2engine_EncodeFn>(e.module, "mpv2engine_Encode");
    e.EncodeGop = Resolve<mpv2engine_EncodeGopFn>(e.module, "mpv2engine_EncodeGop");
    // Cmd is not required and may be null even in a ready record; check it before a call.
    if (!e.Init || !e.Finish || !e.Encode || !e.EncodeGop)
        return ENCODER_EXPORT_MISSING;
    if (!e.DllVersion)
        return ENCODER_NO_VERSION;
    e.version = e.DllVersion();
    if (e.version < 4000)
        return ENCODER_TOO_OLD;
    return ENCODER_READY;
}

void Forget(int state)
{
    EncoderEngine& e = g_engine;
    if (e.module)
        FreeLibrary(e.module);
    const int version = e.version;
    // Zeroing also sets state to 0, which is ENCODER_READY, so the real state has to be written
    // straight afterwards.
    memset(&e, 0, sizeof e);
    e.state = state;
    // A wrong engine's version stays visible to the messages.
    if (state != ENCODER_NOT_LOADED)
        e.version = version;
}

}  // namespace

int LoadEncoder()
{
    EncoderEngine& e = g_engine;
    if (e.state != ENCODER_NOT_LOADED)
        return e.state;
    const int state = Bind();
    if (state != ENCODER_READY) {
        // Logged before Forget, which clears the path.
        DbgLog((LOG_ERROR, 0, "LoadEncoder: engine %s unusable, state %d", e.path[0] ? e.path : MPV2ENGINE_DLL_NAME,
                state));
        Forget(state);
        return state;
    }
    e.state = ENCODER_READY;
    DbgLog((LOG_TRACE, 1, "EncoderVersion from AX = %d, from EncoderDLL = %d,", kEncoderVersionExpected, e.version));
    if (e.version != kEncoderVersionExpected)
        DbgLog((LOG_TRACE, 1, "WARNING! Different Versions Compiled"));
    if (e.version < 5000)
        DbgLog((LOG_TRACE, 1, "WARNING! Old mpv2engine version: %d", e.version));
    return ENCODER_READY;
}

void UnloadEncoder()
{
    // After a failed binding this does nothing, which is what keeps the failure for the process.
    if (g_engine.state == ENCODER_READY)
        Forget(ENCODER_NOT_LOADED);
}

const EncoderEngine& BoundEncoder()
{
    return g_engine;
}
