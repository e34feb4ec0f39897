// The loader of the burn library vexaBurn.dll (contract:
// platform/sdk/vexaburn.h), shared by the options dialog, the About box and
// the disc projects' image and burn steps.
//
//   HMODULE dll = LoadBurnEngineDll();
//   if (dll) { BurnGetVersionFn v = (BurnGetVersionFn)GetProcAddress(dll, BURN_EXPORT_GET_VERSION); ... }
#pragma once

#include <windows.h>

#include <vexaburn.h>

// Logs "Loading DLL vexaBurn.dll", loads it through the DLL search path and
// tries once more when that fails; both failing logs the warning
// "...failed!!!" and gives null. The module is never freed: it stays for
// the process (callers keep the device lists it hands out), and each call
// takes one more reference of the same module.
HMODULE LoadBurnEngineDll();

// One device of the burn library's list as every burn step reports it: its
// name as an information entry, then "Device Cap <flag> OK" or "... NO!"
// for each of the six write flags in their order. True when it writes any
// medium (a null device writes none).
bool LogBurnDeviceCaps(const BurnDevice* device);
