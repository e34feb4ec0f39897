// The progressive file writer: the file type box and a media-data
// placeholder first, every sample's payload appended as it comes (only a
// record of it stays in memory), and at the end the real media-data header
// and the movie box with every sample table.
//
//   Mp4MuxState s; s.file = &file;           // file created by the caller
//   Mp4AddTrack(&s, videoFormat);            // tracks first, then
//   Mp4WriteHeader(&s, MP4_FORMAT_MP4);
//   Mp4WriteSample(&s, 0, sample);           // each with its duration set
//   Mp4WriteTrailer(&s);                     // then s.error tells
#pragma once

#include "Mp4Types.h"
#include "SampleBuffer.h"

// S_OK, or E_UNEXPECTED (nothing added) for a codec the writer does not store.
HRESULT Mp4AddTrack(Mp4MuxState* state, const TrackFormat& format);
void Mp4WriteHeader(Mp4MuxState* state, int kind);
// Converts the payload for the file (start codes to lengths, headers cut),
// records it and writes it; takes the sample and frees it.
void Mp4WriteSample(Mp4MuxState* state, int track, SampleBuffer* sample);
// Completes the media-data header, appends the movie box and frees the tracks.
void Mp4WriteTrailer(Mp4MuxState* state);

// The movie box of the tracks as they stand (co64 when offsets need 64 bits).
class BoxBuffer;
BoxBuffer Mp4BuildMovieBox(const Mp4MuxState& state);
// The profile box after ftyp of a PSP file.
BoxBuffer Mp4BuildPspProfileBox(const Mp4MuxState& state);
// Quantised stts durations of a track's records in its media time scale.
std::vector<uint32_t> Mp4QuantisedDurations(const Mp4Track& track, uint32_t timeScale);
