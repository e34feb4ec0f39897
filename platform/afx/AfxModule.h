// Module handles of the layer.  The layer is a static library, so every exe
// or DLL that links it has its own copy: by default both handles are the
// module that holds the code (the exe or the DLL); the application object
// may set them.
#pragma once

#include "AfxDefs.h"

HINSTANCE AfxGetInstanceHandle();
void AfxSetInstanceHandle(HINSTANCE instance);
// Module whose resources LoadString and the dialogs use.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE resources);
