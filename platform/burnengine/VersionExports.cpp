// GetVersion: the two texts of the registry key, each cut to what the
// caller's buffers hold. No windows.h here: its GetVersion is another
// function of the same name.
#include <string.h>

#include <vexaburn.h>

#include "StandinRegistry.h"

namespace {

void CopyText(char* buffer, const std::string& text)
{
    if (!buffer)
        return;
    size_t length = text.size() < BURN_VERSION_TEXT_MAX ? text.size() : BURN_VERSION_TEXT_MAX;
    memcpy(buffer, text.data(), length);
    buffer[length] = 0;
}

}  // namespace

extern "C" int __stdcall GetVersion(char* engineText, char* libraryText)
{
    CopyText(engineText, StandinReadText("EngineVersion", "vexaBurn stand-in 1.0"));
    CopyText(libraryText, StandinReadText("LibraryVersion", "vexaBurn.dll 1.0"));
    return 0;
}
