/*
 * Returns a constant version number and forwards debug text, null becoming an empty string.
 */
#include "DvdLib.h"

#include <windows.h>

int dvdlibVersion()
{
    return 0x00010201;
}

namespace qorv {

void debugLog(const char* text)
{
    OutputDebugStringA(text ? text : "");
}

}  // namespace qorv
