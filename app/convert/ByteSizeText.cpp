// The shell's short byte-size text, in its own unit so that the shell's
// string functions are declared before any of the program's headers.
#include <windows.h>

#include <shlwapi.h>

#include "kstConvertTrack.h"

CString FormatByteSize(int64_t bytes)
{
    char text[256] = {};
    ::StrFormatByteSize64A(bytes, text, 255);
    return text;
}
