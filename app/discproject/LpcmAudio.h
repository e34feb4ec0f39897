// The audio of a WAV track as a DVD takes it: LPCM, 48 kHz, two channels of
// 16-bit big-endian samples, read and converted through libavformat,
// libavcodec and libswresample (any rate, sample format or channel count
// the file has).
//
//   std::string error;
//   if (!WavToLpcm("C:\\in\\song.wav", "C:\\tmp\\song.lpcm", error)) ...
#pragma once

#include <string>

// Writes the LPCM file; false with the reason in error (the output then
// removed) when the WAV file cannot be read or decoded or the LPCM file
// cannot be written. A file without samples is an error too.
bool WavToLpcm(const char* wavFile, const char* lpcmFile, std::string& error);
