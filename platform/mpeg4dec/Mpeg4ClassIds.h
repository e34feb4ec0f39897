// The class id of the MPEG-4 video decoder stand-in and the FOURCCs of the
// MPEG-4 Part 2 streams it takes.
#pragma once

#include <windows.h>

#include "selectany_guid.h"

// {6B1E7D3A-4C52-4F0E-9A8B-2D51C07E4A19}
MVX_SELECTANY_GUID(CLSID_Mpeg4VideoDecoderStandIn, 0x6B1E7D3A, 0x4C52, 0x4F0E, 0x9A, 0x8B, 0x2D, 0x51, 0xC0, 0x7E,
                   0x4A, 0x19);

// The FOURCCs in their usual spelling; the decoder takes them in either case.
constexpr DWORD kMpeg4Fourccs[] = {
    MAKEFOURCC('X', 'V', 'I', 'D'), MAKEFOURCC('D', 'I', 'V', 'X'), MAKEFOURCC('D', 'X', '5', '0'),
    MAKEFOURCC('F', 'M', 'P', '4'), MAKEFOURCC('M', 'P', '4', 'V'),
};
constexpr size_t kMpeg4FourccCount = sizeof kMpeg4Fourccs / sizeof kMpeg4Fourccs[0];

// True when subtype is the FOURCC subtype of one of them, in either case.
bool IsMpeg4Subtype(const GUID& subtype);
