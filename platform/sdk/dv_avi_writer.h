// The class id of our DV AVI writer (platform/dvfilters): a capture graph's
// AVI multiplexer and file writer in one, taking DV video and PCM audio,
// for platforms whose own AVI multiplexer takes no audio.
#pragma once

#include "selectany_guid.h"

// {7E3A51C4-2B6D-4F0E-8C19-5A4D3B2E1F60}
MVX_SELECTANY_GUID(CLSID_DvAviWriter, 0x7E3A51C4, 0x2B6D, 0x4F0E, 0x8C, 0x19, 0x5A, 0x4D, 0x3B, 0x2E, 0x1F, 0x60);
