// The binding of the encoding engine mpv2engine.dll: once per process, from
// the folder of the module that holds this code first, else by bare name
// through the DLL search path.
#pragma once

#include <windows.h>

#include "mpv2engine.h"

// Binding states; LoadEncoder returns them.
enum {
    ENCODER_NOT_LOADED = -1,
    ENCODER_READY = 0,
    ENCODER_NO_MODULE = 1,
    ENCODER_NO_VERSION = 2,      // no mpv2engine_DllVersion
    ENCODER_TOO_OLD = 3,         // version below 4000
    ENCODER_EXPORT_MISSING = 4,  // Init, Finish, Encode or EncodeGop missing
};

// The version this module is built for.
const int kEncoderVersionExpected = MPV2ENGINE_VERSION;

struct EncoderEngine {
    char path[251];  // the file bound, up to 250 characters
    HMODULE module;
    int version;
    mpv2engine_DllVersionFn DllVersion;
    mpv2engine_InitFn Init;
    mpv2engine_FinishFn Finish;
    mpv2engine_CmdFn Cmd;
    mpv2engine_EncodeFn Encode;
    mpv2engine_EncodeGopFn EncodeGop;
    int state;  // ENCODER_*
};

// Binds the engine unless it is bound; returns the state. A failed binding
// stays failed for the process.
int LoadEncoder();
// For the filter's destructor: frees a bound engine and resets the record,
// so that the next filter binds again. A failed binding is kept.
void UnloadEncoder();
// The record (state ENCODER_NOT_LOADED before the first LoadEncoder).
const EncoderEngine& BoundEncoder();
