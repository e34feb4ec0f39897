// The probes by which the cut library and the program classify MPEG files.
//
// Type flags of qorvCheckMpegType / qorvCheckMpegFileType:
//   low two bits: 1 sequence header without sequence extension (MPEG-1
//   video), 2 with one (MPEG-2 video), 0 without a sequence header;
//   0x10 pack header; with it, 0x100 a 0xE0 video packet, 0x200 a 0xC0
//   audio packet, 0x600 an AC-3 private-stream-1 packet (which includes
//   the 0x200 bit). Without a pack header the stream flags are dropped.
#ifndef SNIPWISE_MPEGPROBE_H
#define SNIPWISE_MPEGPROBE_H

#include "snipwise/SnipwiseApi.h"

namespace qorv {

constexpr int MPEG_TYPE_MPEG1_VIDEO = 0x1;
constexpr int MPEG_TYPE_MPEG2_VIDEO = 0x2;
constexpr int MPEG_TYPE_VIDEO_MASK = 0x3;
constexpr int MPEG_TYPE_PACK = 0x10;
constexpr int MPEG_TYPE_VIDEO_STREAM = 0x100;
constexpr int MPEG_TYPE_AUDIO_STREAM = 0x200;
constexpr int MPEG_TYPE_AC3_STREAM = 0x600;

// Bytes qorvCheckMpegFileType reads for a length below 1.
constexpr int MPEG_PROBE_DEFAULT_LENGTH = 1256000;
// Bytes the is-program probes read.
constexpr int MPEG_PROBE_PROGRAM_LENGTH = 512000;

}  // namespace qorv

extern "C" {
// The type flags of length bytes.
SNIPWISE_API int qorvCheckMpegType(const unsigned char* buffer, int length);
// The type flags of up to length bytes from the start of the file (length
// below 1: 1,256,000); 0 when the file does not open.
SNIPWISE_API int qorvCheckMpegFileType(const char* path, int length);
// Bit 1 of the flags over 512,000 bytes (MPEG-2 video).
SNIPWISE_API int qorvIsMpeg2File(const char* path);
// 1 for an MPEG-2 program stream (flags & 0x12 == 0x12).
SNIPWISE_API int qorvIsMpeg2Program(const char* path);
// 1 for an MPEG-1 system stream (flags & 0x11 == 0x11).
SNIPWISE_API int qorvIsMpeg1System(const char* path);
// 1 for either of the two above.
SNIPWISE_API int qorvIsMpegProgram(const char* path);
// 1 when a sequence header is found at the start of the file.
SNIPWISE_API int qorvIsMpegFile(const char* path);
// -1 when the file does not open; 1 when it begins with the AC-3 sync word.
SNIPWISE_API int qorvIsAC3(const char* path);
}

// 3 when the file's sequence header says 16:9 (aspect_ratio_information
// 3), else 0.
SNIPWISE_API int qorvGetAspectRatio(const char* path);

#endif
