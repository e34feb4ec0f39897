/*
 * Binds the MPEG engine at run time and supplies the two callbacks through which it fetches the
 * picture and delivers the stream. LoadStillEncoder loads the library once, keeps its entries in
 * g_Engine and prepares the caller's block on each call. The caller sets g_StillPlanes and
 * g_StillOutput before encoding, as the callbacks reach their data through these globals.
 */
#include "StillEncoder.h"

#include <windows.h>

#include <string>

#include "ExportBinding.h"

StillPlanes g_StillPlanes;
FILE* g_StillOutput = nullptr;

namespace {

std::string g_Library = MPV2ENGINE_DLL_NAME;
HMODULE g_Module = nullptr;
StillEngine g_Engine;

}  // namespace

const StillEngine* LoadStillEncoder(m2vEncParams* block)
{
    // A library with a missing entry stays loaded, so later calls go straight to the check below
    // and fail again until FreeStillEngines runs.
    if (!g_Module) {
        g_Module = ::LoadLibraryA(g_Library.c_str());
        if (!g_Module) {
            std::printf("%s not found!\n", g_Library.c_str());
            return nullptr;
        }
        g_Engine.init = BindExport<mpv2engine_InitFn>(g_Module, "mpv2engine_Init");
        g_Engine.encode = BindExport<mpv2engine_EncodeFn>(g_Module, "mpv2engine_Encode");
        g_Engine.encodeGop =
            BindExport<mpv2engine_EncodeGopFn>(g_Module, "mpv2engine_EncodeGop");
        g_Engine.finish = BindExport<mpv2engine_FinishFn>(g_Module, "mpv2engine_Finish");
    }
    // A library without one of the four entries is never called through a
    // missing one.
    if (!g_Engine.init || !g_Engine.encode || !g_Engine.encodeGop || !g_Engine.finish) {
        std::printf("incorrect %s!\n", g_Library.c_str());
        return nullptr;
    }
    int version = g_Engine.init(block);
    // An old version only causes the message; the engine is used all the same.
    if (version < 3501)
        std::printf("mpv2engine version too old (%d)!\n", version);
    block->speed = 1;
    block->buffer_interface = 1;
    block->word16 = 1;
    block->N = 1;
    block->M = 1;
    block->codec = 2;
    block->bitrate = 5000000;
    return &g_Engine;
}

int FreeStillEngines()
{
    if (g_Module)
        ::FreeLibrary(g_Module);
    g_Module = nullptr;
    // Callers hold a pointer to g_Engine itself, so clearing it leaves them null entries instead
    // of addresses in an unloaded library.
    g_Engine = StillEngine();
    return 0;
}

void SetStillEngineLibrary(const char* name)
{
    // Unloading first makes the next load use the new name.
    FreeStillEngines();
    g_Library = name ? name : MPV2ENGINE_DLL_NAME;
}

int __stdcall StillVideoCallback(m2vEncParams* block, int, uint16_t** y, uint16_t** cb, uint16_t** cr)
{
    int width = block->width;
    int height = block->height;
    if (!g_StillPlanes.y || !y || !cb || !cr || !*y || !*cb || !*cr)
        return 0;
    // Widens 8-bit samples into the engine's 16-bit buffers, which must hold width * height
    // values.
    for (int i = 0; i < width * height; ++i)
        (*y)[i] = g_StillPlanes.y[i];
    // 4:2:0 by the top-left sample of each 2 x 2 block.
    int chromaWidth = width / 2;
    for (int row = 0; row < height / 2; ++row) {
        for (int column = 0; column < chromaWidth; ++column) {
            // At width 704, row 1, column 3 reads sample 1408 + 6 = 1414 and fills chroma position
            // 355.
            int source = 2 * row * width + 2 * column;
            (*cb)[row * chromaWidth + column] = g_StillPlanes.cb[source];
            (*cr)[row * chromaWidth + column] = g_StillPlanes.cr[source];
        }
    }
    return 0;
}

int __stdcall StillWriteCallback(void*, const void* data, int size, int count)
{
    // Without a file the data is dropped but reported as written.
    if (!g_StillOutput)
        return count;
    return static_cast<int>(std::fwrite(data, static_cast<size_t>(size), static_cast<size_t>(count), g_StillOutput));
}
