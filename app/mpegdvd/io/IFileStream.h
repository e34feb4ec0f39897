// A platform file opened for sequential reading. A file that cannot be
// opened gives a stream whose size is 0, whose eof is true and whose read
// returns 0: the opening caller detects it and reports in its own words.
//
// Reads are buffered: under Wine every platform call costs far more than
// copying a pack, and the scanners read one 2048-byte pack at a time. Small
// reads are served from a window of kWindow bytes filled by one platform
// read; a read of kDirectRead bytes or more with nothing buffered goes
// straight to the caller's memory (a copy through the window would save no
// platform call worth its cost), and so does the first read after a seek
// that leaves the window (the navigation-pack checks read one pack per
// seek).
#pragma once

#include "Stream.h"

#include <memory>

namespace qorv {

class IFileStream : public Stream {
public:
    // The mode word is accepted for the callers that pass one; it is unused.
    explicit IFileStream(const char* fileName, int mode = 0);
    ~IFileStream() override;
    IFileStream(const IFileStream&) = delete;
    IFileStream& operator=(const IFileStream&) = delete;

    bool isOpen() const;
    // True when not open or when the position is at or beyond the size.
    bool eof() override;
    static constexpr int kWindow = 262144;
    static constexpr int kDirectRead = kWindow / 2;

    // Up to count bytes: fewer only at the end of the file or when the
    // platform read fails; 0 when not open or nothing could be read.
    int read(u8* buffer, int count) override;
    // 1 when not open, else the platform result (nonzero on success).
    int close() override;
    // 0 when not open, -1 when the size cannot be read. The file is shared
    // for reading only, so nobody writes it while it is open: its size is
    // asked once (under Wine the question costs a server round trip and a
    // dozen system calls, and eof asks it after every read that empties
    // the window).
    s64 size();
    // -1 when not open.
    s64 tell();
    // Absolute position; 0, or 1 when not open.
    s64 seek(s64 position);

private:
    // One platform read at the handle's position; the bytes read.
    int readFromFile(u8* buffer, int count);

    void** handleCell_;
    std::unique_ptr<u8[]> window_;
    int windowAt_;      // next byte to hand out
    int windowLength_;  // valid bytes in the window
    s64 filePosition_;  // the handle's position: just behind the window
    bool sequential_;   // false after a seek that left the window
    s64 size_;          // -1 until known
};

}  // namespace qorv
