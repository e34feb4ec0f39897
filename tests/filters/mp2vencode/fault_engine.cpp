// A wrong engine for the binding tests, built in variants: without
// mpv2engine_Finish (FAULT_NO_FINISH), without mpv2engine_DllVersion
// (FAULT_NO_VERSION), reporting version 3999 (FAULT_VERSION), an Init that
// answers 3000 (FAULT_INIT) or an EncodeGop that fails with 2
// (FAULT_GOP_ERROR).
#include <windows.h>

#include "mpv2engine.h"

#ifndef FAULT_VERSION
#define FAULT_VERSION MPV2ENGINE_VERSION
#endif
#ifndef FAULT_INIT
#define FAULT_INIT MPV2ENGINE_VERSION
#endif

extern "C" {

#ifndef FAULT_NO_VERSION
int __stdcall mpv2engine_DllVersion(void)
{
    return FAULT_VERSION;
}
#endif
int __stdcall mpv2engine_Init(m2vEncParams*)
{
    return FAULT_INIT;
}
int __stdcall mpv2engine_Encode(m2vEncParams*)
{
    return 0;
}
int __stdcall mpv2engine_EncodeGop(m2vEncParams*)
{
#ifdef FAULT_GOP_ERROR
    return 2;
#else
    return 1;
#endif
}
#ifndef FAULT_NO_FINISH
int __stdcall mpv2engine_Finish(m2vEncParams*)
{
    return 0;
}
#endif
int __stdcall mpv2engine_Cmd(m2vEncParams*, int, int)
{
    return -1;
}

}  // extern "C"
