// The program-stream remultiplexer: a program stream is demultiplexed into
// a video and an audio elementary stream, their bit rates are measured,
// and the multiplexer interleaves them again into packs of 2,324 bytes
// with freshly computed SCR, PTS and DTS (MPEG-2 for SVCD, MPEG-1 for VCD).
//
// The intermediate files go to a temporary folder (the caller's, or the
// system's) and are removed when the run ends. One remultiplexing runs at
// a time in a process (the cut library's lock).
#ifndef SNIPWISE_REMULTIPLEXER_H
#define SNIPWISE_REMULTIPLEXER_H

#include "snipwise/Progress.h"
#include "snipwise/SnipwiseApi.h"

class VexaEdit;

namespace qorv {

// Asked when the source does not fit the format; true goes on. The
// default shows a Yes/No message box titled "Warning.".
typedef bool (*CompatibilityQuestion)(const char* title, const char* text);
// Null restores the message box.
SNIPWISE_API void setCompatibilityQuestion(CompatibilityQuestion question);

enum RemultiplexMode { REMUX_VCD = 1, REMUX_SVCD = 2 };

// Remultiplexes the editor's first destination. Time stamps continue the
// input's clock. 0; -1 without a destination; -2 when a file cannot be
// made; -3 when, in mode 2, the streams' bit rates cannot be measured, or
// when the input holds no video or audio to multiplex (no output is left
// then).
SNIPWISE_API int remultiplexDestination(VexaEdit* editor, const char* output, int mode);
// Remultiplexes input into output, intermediate files in temporaryFolder
// (null or empty: the system's temporary folder). 0; 3 (VCD) or 4 (SVCD)
// when the question is answered no; -2 when a file cannot be opened or
// made; -3 as above.
SNIPWISE_API int remultiplexFile(ProgressCallback callback, const char* input, const char* output,
                                 const char* temporaryFolder, int mode);

}  // namespace qorv

// Bit rates of a video and an audio elementary stream (bits per second;
// 0 for a file that does not open): the sum, -1 when the video has no
// sequence header, -2 when the audio has no frame sync.
SNIPWISE_API int qorvGetMuxrate(const char* videoPath, const char* audioPath, int* videoRate, int* audioRate);

#endif
