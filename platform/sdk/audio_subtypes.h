// The subtypes under which splitters offer compressed MPEG audio and
// AC-3, as the audio filters that take them test them.
#pragma once

#include <windows.h>
#include <uuids.h>

#include "selectany_guid.h"

// {E06D802B-DB46-11CF-B4D1-00805F6CBBEA} MPEG-2 audio of the DVD splitters
MVX_SELECTANY_GUID(MEDIASUBTYPE_MPEG2AudioStream, 0xE06D802B, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB,
                   0xEA);
// {E06D802C-DB46-11CF-B4D1-00805F6CBBEA} AC-3 of the DVD splitters
MVX_SELECTANY_GUID(MEDIASUBTYPE_DolbyAc3Stream, 0xE06D802C, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB,
                   0xEA);

// The subtype a wave format tag stands for ({tag-0000-0010-8000-00AA00389B71}).
inline GUID WaveTagSubtype(WORD tag)
{
    GUID g = {0, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    g.Data1 = tag;
    return g;
}

// MPEG audio of any layer: the MPEG-1 packet, payload and audio payload
// types, DVD MPEG-2 audio, and the wave tags 0x50 and 0x55.
inline bool IsMpegAudioSubtype(const GUID& s)
{
    return s == MEDIASUBTYPE_MPEG1Packet || s == MEDIASUBTYPE_MPEG1Payload || s == MEDIASUBTYPE_MPEG1AudioPayload ||
           s == MEDIASUBTYPE_MPEG2AudioStream || s == WaveTagSubtype(0x0050) || s == WaveTagSubtype(0x0055);
}

// AC-3: the DVD subtype and the wave tag 0x2000.
inline bool IsAc3Subtype(const GUID& s)
{
    return s == MEDIASUBTYPE_DolbyAc3Stream || s == WaveTagSubtype(0x2000);
}
