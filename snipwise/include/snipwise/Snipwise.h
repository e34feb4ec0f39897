// The C interface of Snipwise.dll: an opaque cut-editor handle and the
// functions that drive it. Every function exists twice: in the C calling
// convention under its plain name, and in the Windows standard calling
// convention under the same name followed by StdCall; both behave alike.
//
// Times are milliseconds, ids count from 0 in the order of adding (at most
// 255 sources and 255 destinations), intervals are addressed by their
// position in the cut list. A handle that is not live, or an id out of
// range, gives -1, 0 or NULL as the function's failure value and changes
// nothing. All calls of a process are serialised by one lock; a
// generation or remultiplexing runs on the caller's thread and calls the
// progress callback (snipwise/Progress.h) there.
//
// Callers link the import library and define SNIPWISE_IMPORT.
#ifndef SNIPWISE_SNIPWISE_H
#define SNIPWISE_SNIPWISE_H

#include "snipwise/Progress.h"
#include "snipwise/SnipwiseApi.h"

#define SW_VERSION_TEXT "3.7.0"

#define SW_DECLARE(ret, name, params)                                                                                  \
    SNIPWISE_API ret name params;                                                                                      \
    SNIPWISE_API ret WINAPI name##StdCall params;

extern "C" {
// "3.7.0"
SW_DECLARE(const char*, SW_version, (void))
// A new editor (program streams, nothing added); NULL when memory runs out.
SW_DECLARE(void*, SW_createSnipwiseCutter, (void))
// NULL is ignored.
SW_DECLARE(void, SW_destroySnipwiseCutter, (void* handle))
// The destination id, or -1 (the file cannot be made, or 255 are held).
SW_DECLARE(int, SW_addDestination, (void* handle, const char* path))
// The source id, or -1 (missing, not MPEG video, or 255 are held).
SW_DECLARE(int, SW_addSource, (void* handle, const char* path))
// The picture count, or -1 (bad id), -96, -97, -193, -195, -196, -198 (no
// video), -199 (no audio); 1,000,000,000 for an elementary stream without
// a readable index file. Sets the frame rate SW_addInterval uses.
SW_DECLARE(int, SW_analyseSource, (void* handle, int sourceId))
// The interval's position in the cut list, or -1 (bad source or
// destination id).
SW_DECLARE(int, SW_addInterval, (void* handle, int sourceId, int startMs, int endMs, int destinationId))
// Cuts every interval into its destination (split non-zero: the pieces of
// SW_cutToPieces). 0, or a negative code when an interval could not be cut
// (the others are cut all the same): -1 bad id, -96 the start lies beyond
// the source's end, -7 no group of pictures after the start, -90 a
// destination could not be written (it is removed, and the thread's last
// error says why), or an analysis code.
SW_DECLARE(int, SW_generateDestination, (void* handle, qorv::ProgressCallback callback, int split))
// The number of pieces, or -1. Piece k goes to destination k.
SW_DECLARE(int, SW_cutToPieces, (void* handle, int pieceSize, int unused, int keepWhole))
SW_DECLARE(void, SW_swapIntervals, (void* handle, int i, int j))
SW_DECLARE(void, SW_removeInterval, (void* handle, int i))
SW_DECLARE(void, SW_deleteCutList, (void* handle))
// -1 for an interval out of range.
SW_DECLARE(int, SW_getSourceIDFromInterval, (void* handle, int i))
// 1 with the start and end after generation (ms; either pointer may be
// NULL; 0 before generation), 0 when i is out of range.
SW_DECLARE(int, SW_getIntervalTimesAfterCut, (void* handle, int i, int* startMs, int* endMs))
// The frame rate of the source analysed last.
SW_DECLARE(double, SW_frameRate, (void* handle))
// 0 for an id out of range.
SW_DECLARE(int, SW_numPictures, (void* handle, int sourceId))
SW_DECLARE(int, SW_numSources, (void* handle))
// 1 video elementary stream, 3 program stream (of the last SW_addSource).
SW_DECLARE(int, SW_sourceType, (void* handle))
// Stores and returns the low byte of flag.
SW_DECLARE(int, SW_limitToMpeg1, (void* handle, int flag))
// The paths given; NULL for an id out of range; valid until the sources
// (destinations) are deleted.
SW_DECLARE(const char*, SW_getSourceName, (void* handle, int sourceId))
SW_DECLARE(const char*, SW_getDestName, (void* handle, int destinationId))
SW_DECLARE(void, SW_deleteSources, (void* handle))
SW_DECLARE(void, SW_deleteDestinations, (void* handle))
}

// Remultiplexes the editor's first destination (after a cut) into output
// as a program stream of 2,324-byte packs: mode 2 MPEG-2 at the measured
// mux rate (SVCD), else MPEG-1 at 1,411,200 bit/s (VCD). 0; -1 for a
// handle that is not live or without a destination, -2 when the output
// cannot be made, -3 when there is nothing to remultiplex.
SNIPWISE_API int SW_remultiplex(void* handle, const char* output, int mode);
// Remultiplexes input into output the same way, its intermediate files in
// temporaryFolder (removed afterwards). 0; 3 (VCD) or 4 (SVCD) when the
// user declines to go on with a source that does not fit the format; -1
// for a handle that is not live, -2 when a file cannot be opened or made,
// -3 when there is nothing to remultiplex.
SNIPWISE_API int SW_remultiplex(void* handle, qorv::ProgressCallback callback, const char* input, const char* output,
                                const char* temporaryFolder, int mode);

#undef SW_DECLARE

#endif
