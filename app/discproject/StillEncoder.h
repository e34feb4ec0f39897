// The menu-still encoder's binding of the outside MPEG video engine
// "mpv2engine.dll" (loaded by name with the system's search order, bound by
// export name) and its two callbacks. One encoding at a time: the library
// handle, the output file and the planes the picture callback hands out are
// module-wide.
#pragma once

#include <cstdio>

#include "mpv2engine.h"

struct StillEngine {
    mpv2engine_InitFn init = nullptr;
    mpv2engine_EncodeFn encode = nullptr;
    mpv2engine_EncodeGopFn encodeGop = nullptr;
    mpv2engine_FinishFn finish = nullptr;
};

// Loads the engine when needed and initialises the block with the still
// defaults; null (after a message on the standard output) when the library
// or one of its four entries is missing.
const StillEngine* LoadStillEncoder(m2vEncParams* block);
// Releases the engine library; 0.
int FreeStillEngines();
// Test hook: the engine's file name (null: "mpv2engine.dll").
void SetStillEngineLibrary(const char* name);

// What the callbacks read and write.
struct StillPlanes {
    const unsigned char* y = nullptr;
    const unsigned char* cb = nullptr;  // full-size 4:4:4 planes
    const unsigned char* cr = nullptr;
};
extern StillPlanes g_StillPlanes;
extern FILE* g_StillOutput;

int __stdcall StillVideoCallback(m2vEncParams* block, int picture, uint16_t** y, uint16_t** cb, uint16_t** cr);
int __stdcall StillWriteCallback(void* context, const void* data, int size, int count);
