// Graph diagnostics: media types described in the debug trace, GUID text
// parsed back into GUIDs, and the graph file folder that
// DirectShow::iGraphBuilder::SaveGraphFile writes relative names into:
// "<documents>\Tervalis\" (made on the first relative save).
#pragma once

#include <windows.h>
#include "DShowHeaders.h"

// Writes a description of the type to the debug trace (LOG_TRACE level 5):
// the label with the major type and subtype names, compression, sample
// size and the fields of a VIDEOINFOHEADER or WAVEFORMATEX block.
void DisplayType(const char* label, const AM_MEDIA_TYPE* type);

class CGuidToString {
public:
    CGuidToString() = default;
    virtual ~CGuidToString() = default;

    // Braced GUID text ("{E436EBB3-524F-11CE-9F53-0020AF0BA770}") into guid:
    // S_OK; E_FAIL with guid unchanged when the text does not begin with
    // "{", E_FAIL with a zero guid when the closing brace is not where it
    // belongs. A character that is no hex digit counts as 0.
    HRESULT StringToGuid(const wchar_t* text, GUID* guid);
};

namespace DirectShow {

// The folder relative graph-file names go to ("C:\" until the first
// relative save).
const char* GetGraphFileFolder();
// The path a graph file of that name is written to; false when it does not
// fit. Makes the graph file folder on the first relative name.
bool MakeGraphFilePath(const wchar_t* fileName, wchar_t* path, int pathSize);

}  // namespace DirectShow
