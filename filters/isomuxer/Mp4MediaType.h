// What a DirectShow media type carries for the writer: its codec code and
// the track format it fills.
#pragma once

#include "Mp4Types.h"

#include <strmif.h>

// The codec code of a type, 0 when the writer knows none (video: by
// subtype; audio: by subtype or wave format tag, with a WAVEFORMATEX).
uint32_t GetCodecFromMediaType(const AM_MEDIA_TYPE* mt);
// False, leaving *format alone, for a type without a codec code or format
// block, or an audio type without a sample rate.
bool FillTrackFormat(TrackFormat* format, const AM_MEDIA_TYPE* mt);
