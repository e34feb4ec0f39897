// The connection to NeroAPI.dll: one function pointer per export.
//
//   NeroGlue nero;
//   if (NeroGlueConnect(&nero)) { nero.NeroInit(&settings, 0); ...; NeroGlueDisconnect(&nero); }
#pragma once

#include <windows.h>

#include <neroapi.h>

struct NeroGlue {
    HMODULE module = 0;
    NeroGetAPIVersionExFn NeroGetAPIVersionEx = 0;
    NeroInitFn NeroInit = 0;
    NeroDoneFn NeroDone = 0;
    NeroClearErrorsFn NeroClearErrors = 0;
    NeroGetErrorLogFn NeroGetErrorLog = 0;
    NeroFreeMemFn NeroFreeMem = 0;
    NeroGetLocalizedWaitCDTextsFn NeroGetLocalizedWaitCDTexts = 0;
    NeroGetAvailableDrivesExFn NeroGetAvailableDrivesEx = 0;
    NeroOpenDeviceFn NeroOpenDevice = 0;
    NeroCloseDeviceFn NeroCloseDevice = 0;
    NeroBurnFn NeroBurn = 0;

    bool Connected() const { return module != 0; }
};

// Loads the DLL the registry value names and binds all exports; false
// (and nothing loaded) when the value, the DLL or any export is missing.
bool NeroGlueConnect(NeroGlue* glue);
// Frees the DLL; nothing when not connected.
void NeroGlueDisconnect(NeroGlue* glue);
