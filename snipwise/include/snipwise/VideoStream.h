// qorv::VideoStream: start-code scanners and copiers over a video
// elementary stream, and the frame counters built on them.
//
// All scanning starts at the file's current position. Scanners that return
// a code leave the file just after its code byte.
#ifndef SNIPWISE_VIDEOSTREAM_H
#define SNIPWISE_VIDEOSTREAM_H

#include "snipwise/SnipwiseApi.h"

#include <stdio.h>

class hugefile;

namespace qorv {

class SequenceHeader;
class GroupHeader;
class PictureHeader;

class SNIPWISE_API VideoStream {
public:
    enum { ScanBufferSize = 1048576 };

    explicit VideoStream(hugefile* file);
    ~VideoStream();
    // Both pointers are copied: the copy shares the file; it gets its own
    // scan buffer.
    VideoStream(const VideoStream& other);
    VideoStream& operator=(const VideoStream& other);

    // The next start code 00 00 01 xx as 0x100 + xx; MPEG_NO_START_CODE at
    // the end of the file.
    unsigned nextStartCode();
    // Looks for 00 00 01 code in a window of at most 1,048,575 bytes: 1 with
    // the file at its first 00; 0 when not found, with the file 3 bytes
    // before the window's end (so a code across windows is found by the next
    // call) or, when the window reached the end of the file, at the end with
    // the end-of-file flag set.
    int nextStartCode(unsigned code);
    // The next picture or group start (0x100 or 0x1B8); 0 at the end.
    unsigned nextGroupOrPicture();
    // The next picture or sequence header (0x100 or 0x1B3); 0 at the end.
    unsigned nextSequenceOrPicture();
    // The next picture, user data or sequence header; 0 at the end.
    unsigned nextSequenceOrPictureOrUser();

    // Copies every byte up to the next start code (not the code itself);
    // 0x100 + code, 0 at the end of the file (all bytes copied).
    unsigned copyToNextStartCode(hugefile* destination);
    // The same, but stops only at picture and group starts; other start
    // codes are copied through whole.
    unsigned copyToNextGroupOrPicture(hugefile* destination);
    // copyToNextStartCode writing the same bytes to count files.
    unsigned copyToNextStartCodeMultiple(hugefile** destinations, int count);

    int readSequenceHeader(SequenceHeader* header);
    int readGroupHeader(GroupHeader* header);
    int readPictureHeader(PictureHeader* header);
    bool copyGroupHeader(hugefile* destination, int clear);
    int copyPictureHeader(hugefile* destination, int minimum, unsigned startCode);

    static void writeStartCode(hugefile* destination, unsigned code);
    static void writeStartCodeMultiple(hugefile** destinations, int count, unsigned code);
    // Kept for callers written against it; does nothing.
    void copySequenceHeader(FILE* out);

    hugefile* file() const { return m_file; }

private:
    unsigned copyUntil(hugefile** destinations, int count, bool anyCode);

    hugefile* m_file;
    unsigned char* m_scanBuffer;
};

// Counts the pictures of a video elementary stream from the file's
// position: the first start code must be a sequence header (else -1);
// version becomes 2 when a sequence extension follows it, else 1; every
// later sequence header sets rate (exact table).
SNIPWISE_API int countFramesVideo(hugefile* file, double& rate, int& version);
// The same start; counts pictures up to the next sequence header, sets the
// rate from it and returns 0; at the end of the file without one, the
// picture count (rate unchanged).
SNIPWISE_API int getFrameRateVideo(hugefile* file, double& rate, int& version);

}  // namespace qorv

#endif
