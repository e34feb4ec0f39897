// A platform file opened for sequential reading. A file that cannot be
// opened gives a stream whose size is 0, whose eof is true and whose read
// returns 0: the opening caller detects it and reports in its own words.
#pragma once

#include "Stream.h"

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
    // One platform read: the bytes read, 0 when not open or the read fails.
    int read(u8* buffer, int count) override;
    // 1 when not open, else the platform result (nonzero on success).
    int close() override;
    // 0 when not open, -1 when the size cannot be read.
    s64 size();
    // -1 when not open.
    s64 tell();
    // Absolute position; 0, or 1 when not open.
    s64 seek(s64 position);

private:
    void** handleCell_;
};

} // namespace qorv
