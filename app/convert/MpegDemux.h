// The program's exported MPEG demultiplexer: the payload of up to ten
// streams of an MPEG-1 system or MPEG-2 program stream, each into its own
// file; a transport stream is only counted per PID into the trace.
//
//   DemuxTrack t[3] = {{4, 0xE0, -1, "v.mpv", &t[1]}, {4, 0xC0, -1, "a.mpa", &t[2]},
//                      {4, 0xBD, 0x80, "a.ac3", nullptr}};
//   int rc = mpegdemuxtracks("in.vob", t, nullptr);   // 0 done
//
// Results: 0 done (a transport stream too), 1 invalid MPEG-1 header bits or
// synchronisation lost for good, 2 input cannot be read, 3 more than ten
// tracks, 4 unknown file type, 5 stream id outside 0..0xFF, 6 an output
// cannot be created, 7 a track of type 3, 8 substream id outside 0..0xFF,
// 9 out of memory, 10 an output could not be written (after the summary),
// 11 stopped (DemuxTracksUntilStopped).
#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>

#pragma pack(push, 4)
// 24 bytes, laid out as outside callers fill it.
struct DemuxTrack {
    int type;         // 0..2 no part, 3 refused, 4 the stream, 5+ also its substream
    int streamId;     // PES stream id
    int substreamId;  // first payload byte of private stream 1, -1 none
    const char* fileName;
    DemuxTrack* next;
    int result;  // on success: the stream's first time stamp / 2 (90 kHz / 2)
};
#pragma pack(pop)
static_assert(sizeof(DemuxTrack) == 24, "outside callers lay tracks out in 24 bytes");

typedef void(WINAPI* DemuxProgressProc)(int done, int total);

enum DemuxResult {
    kDemuxOk = 0,
    kDemuxSyntax = 1,
    kDemuxNoInput = 2,
    kDemuxTooManyTracks = 3,
    kDemuxUnknownType = 4,
    kDemuxBadStreamId = 5,
    kDemuxOutputError = 6,
    kDemuxNoFileName = 7,
    kDemuxBadSubstreamId = 8,
    kDemuxNoMemory = 9,
    kDemuxWriteError = 10,
    kDemuxStopped = 11,
};

// Asked after every progress report: true ends the demultiplexing.
typedef bool (*DemuxStopProc)();

extern "C" {
int WINAPI mpegdemuxtracks(const char* input, DemuxTrack* first, DemuxProgressProc progress);
int WINAPI mpegdemux1(int type, const char* input, const char* streamId, const char* output, const char* substreamId,
                      DemuxProgressProc progress);
int WINAPI mpegdemux(const char* input, const char* videoOut, const char* audioOut);
int WINAPI mpegdemux2(const char* input, const char* videoOut, const char* audioOut, int audioSubstream);
int WINAPI mpegdemux_audio(const char* input, const char* output, int streamId, int substreamId);
}

// mpegdemuxtracks that ends with kDemuxStopped (its outputs closed, as far
// as they got) once stop answers true.
int DemuxTracksUntilStopped(const char* input, DemuxTrack* first, DemuxProgressProc progress, DemuxStopProc stop);

// The same demultiplexing over bytes in memory, named `name` (whose ".vob"
// selects substream mode): the entry a damage harness drives.
int DemuxBuffer(const uint8_t* data, size_t size, const char* name, DemuxTrack* first, DemuxProgressProc progress);

// Test hook: every output write after `count` more bytes fails (-1: never).
void DemuxFailWritesAfter(long long count);
