// The burn library as the disc projects' image and burn steps bind it: the
// module through the host's loader with InitOptions and Show.
//
//   BurnLibrary burn;
//   if (!LoadBurnLibrary(burn)) return false;     // 5003 logged
//   if (!burn.initOptions || !burn.show) ...      // each caller's own message
#pragma once

#include <windows.h>

#include <vexaburn.h>

struct BurnLibrary {
    HMODULE module = nullptr;
    BurnInitOptionsFn initOptions = nullptr;
    BurnShowFn show = nullptr;
};

// False, with string 5003 logged, when the library is missing; the two
// exports are bound as far as they exist (null otherwise).
bool LoadBurnLibrary(BurnLibrary& library);
