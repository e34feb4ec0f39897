// A file read through the C run-time's descriptor functions (the
// multiplexer's inputs).
#pragma once

#include "Stream.h"

namespace qorv {

class FileStream : public Stream {
public:
    // Opens read-only in binary mode; a null name or a failed open leaves
    // the descriptor -1.
    explicit FileStream(const char* fileName);
    // Closes the descriptor when the owner has not done so.
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // True only when no further byte can be read; the position is kept.
    bool eof() override;
    // Bytes read, 0 at end of file, -1 on a descriptor error.
    int read(u8* buffer, int count) override;
    // 0 on success, -1 on failure.
    int close() override;
    // From the descriptor's status; 0 (and the "fstat" error line on the
    // standard error stream) when it cannot be read.
    s64 size();
    s64 bytesRead() const { return bytesRead_; }

private:
    int fd_;
    s64 bytesRead_;
};

}  // namespace qorv
