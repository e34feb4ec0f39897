// The DVD library's frame: its version number and the debug output with
// which the entry points announce themselves.
#pragma once

#include "DvdCallbacks.h"

// 0x00010201: version 1.2.1 packed as major * 65536 + minor * 256 + patch.
// The program refuses the library when this is below its required minimum.
int dvdlibVersion();

namespace qorv {

// Hands the text unchanged to the platform's debug output.
void debugLog(const char* text);

}  // namespace qorv
