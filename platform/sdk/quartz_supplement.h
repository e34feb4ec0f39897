// Class ids of the platform's own filters that MinGW-w64's uuids.h lacks,
// as header-only constants.
#pragma once

#include "selectany_guid.h"

// The WAVE/AIFF/AU parser: splits a RIFF WAVE stream from a file source
// into its audio stream.
MVX_SELECTANY_GUID(CLSID_WAVEParser, 0xD51BD5A1, 0x7548, 0x11CF, 0xA5, 0x20, 0x00, 0x80, 0xC7, 0x7E, 0xF5, 0x8A);
