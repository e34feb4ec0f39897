// The multiplexing entry points of the DVD library: one track into one VOB
// (dvdcreate_multiplexFile, also called by the conversion engine) and a
// whole disc's menus and titles into the VOBs that the authoring entry
// takes (dvdcreate_multiplexFiles), plus the input checks of the caller's
// records. Everything runs on the caller's thread and calls its log and
// progress functions there.
#pragma once

#include "DvdAuthorParams.h"
#include "DvdCallbacks.h"

#include <string>

// Start PTS of the streams of every multiplex (0.2238 s) and of a menu's
// sub-picture (0.4 s later).
constexpr int kDvdStartPts = 20145;
constexpr int kDvdMenuSpuPts = 23745;

// One track into the output VOB: type 2 multiplexes the track's video
// elementary stream with its audio streams and sub-pictures (delay > 0
// starts the video later, < 0 the audio), type 3 demultiplexes a program
// stream (first video and first MPEG audio, written beside the output as
// ".m2v" and ".mpa", header log "demux.log") and multiplexes it again, type
// 4 copies a finished VOB. Returns the 2048-byte packs written; 0 when
// nothing could be multiplexed or copied (a missing or unreadable input,
// an MPEG-1 program stream, an output that cannot be written; logged). A
// stop by the progress function returns the packs written before it. The
// step function is stored and never called.
int dvdcreate_multiplexFile(const DvdTrack* track, std::string output, DvdLogFn log, DvdProgressFn progress,
                            DvdStepFn step);

// Writes into the work folder video_ts.vob (the built-in still), one
// menuN.vob per menu track (its video, its sub-picture painted from the
// buttons or taken from its first sub-picture record, its first audio
// stream) and one trackN.vob per title track (type 3 titles are listed
// unchanged), appending every name to vobs. 0 on success; 1 after a logged
// error: a configuration error, a missing menu or title file, a multiplex
// that failed or was stopped by the progress function.
int dvdcreate_multiplexFiles(const DvdAuthorParams* params, DvdVobList* vobs);

// Warnings about the output names and every track's inputs; always 0.
int checkOutputFile(const DvdAuthorParams* params);
int checkInputFile(const DvdTrack* track, DvdLogFn log);
