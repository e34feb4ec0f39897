// The program's in-process multiplexer: one MPEG video elementary stream and
// optionally one audio stream into an MPEG-1 system or MPEG-2 program stream
// for VCD, SVCD, DVD or generic use, through the mplex library.
//
//   std::vector<std::string> names;
//   int rc = mplexFilesEx("out.mpg", "v.m2v", "a.mp2", 8, 1260000, 0, progress,
//                         {4480000 / 1024 * 1024}, &names);   // one size per medium
//
// Results: 0 done (also when the progress procedure stopped it: the part
// then ends with a program end code), 1 video missing, empty or shorter
// than 100 bytes, 2 the same for the audio, 3 output cannot be created,
// 4 video not recognised, 5 audio not recognised, 6 the multiplexer gave up
// on the streams (the "Mux Error" box has told the user).
//
// Split outputs: a part ends at the first GOP boundary past its size (a
// clean sequence start in the next part); parts are named after the output
// name's integer directive ("movie%d.mpg" -> movie1.mpg, movie2.mpg) or,
// without one, "<name>.2.mpg", "<name>.3.mpg" after the first.
//
// Not re-entrant: one multiplexing at a time per process, on the caller's
// thread.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

// Called once per output sector with done (percent of the estimate, may
// pass 100) and total 100; non-zero stops the multiplexing.
typedef int(WINAPI* MuxProgressProc)(int done, int total);

enum MuxResult {
    kMuxOk = 0,
    kMuxVideoFileError = 1,
    kMuxAudioFileError = 2,
    kMuxOutputError = 3,
    kMuxVideoUnrecognised = 4,
    kMuxAudioUnrecognised = 5,
    kMuxFatalError = 6,
};

// Mux formats of the library: 0 MPEG-1, 1 VCD, 2 VCD at the caller's rate,
// 3 generic MPEG-2, 4 SVCD, 5 SVCD at the caller's rate, 6 VCD stills,
// 7 SVCD stills, 8 DVD with navigation sectors, 9 DVD.
//
// maxSegmentKiB 0: no limit. syncOffsetMs delays the audio against the
// video (negative: the video against the audio) in every part. The audio
// name is ignored when null or shorter than two characters.
int mplexFiles(const char* output, const char* video, const char* audio, int format, unsigned dataRate,
               int maxSegmentKiB, int syncOffsetMs, MuxProgressProc progress);
// splitKiB: the size of each part in order; parts beyond the list take the
// first entry; empty: one file. outputNames receives the name of every part
// opened, in order, after what it already holds.
int mplexFilesEx(const char* output, const char* video, const char* audio, int format, unsigned dataRate,
                 int syncOffsetMs, MuxProgressProc progress, std::vector<int> splitKiB,
                 std::vector<std::string>* outputNames);
// The version of this interface: 4.
int mplexVersion();

// What shows the library's fatal message ("Mux Error" box by default);
// returns the previous one. Tests and batch callers put in their own.
typedef void (*MuxErrorBoxProc)(const char* message);
MuxErrorBoxProc SetMuxErrorBox(MuxErrorBoxProc box);
