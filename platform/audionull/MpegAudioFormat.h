// The MPEG1WAVEFORMAT of an MPEG audio frame header, as the platform's
// MPEG audio decoder takes it.
#pragma once

#include <windows.h>
#include <mmreg.h>

// The first frame header found in the bytes (a sync word whose fields are
// valid) into format; false when there is none.
bool MpegAudioFormatOfFrame(const BYTE* data, size_t length, MPEG1WAVEFORMAT* format);
// The four header bytes at data into format; false when they are no valid
// header.
bool MpegAudioFormatOfHeader(const BYTE* header, MPEG1WAVEFORMAT* format);
