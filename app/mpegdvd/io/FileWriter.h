// A write-only platform file. Everything the DVD library writes to disk
// goes through it (directly or through SplitWriter).
#pragma once

#include "DvdTypes.h"

namespace qorv {

class FileWriter {
public:
    // create: CREATE_ALWAYS (an existing file is emptied); otherwise
    // OPEN_ALWAYS (an existing file is kept and written over from its start).
    // A failed open leaves a writer whose writes return 0.
    FileWriter(const char* fileName, bool create);
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    bool isOpen() const;
    // False once the file could not be opened or a write came up short.
    bool good() const { return isOpen() && !failed_; }

    // One platform write: the bytes written (0 when not open); a count
    // below the one asked for marks the writer as failed.
    int write(const void* data, int count);
    // Always 1.
    int close();
    // 1 when not open, else the platform result.
    int flush();
    // Absolute position; 0, or 1 when not open.
    s64 seek(s64 position);
    // The current position; 1 (not -1) when not open.
    s64 tell();
    // True when not open or at/after the end of the file.
    bool eof();
    // 0 when not open, -1 when it cannot be read.
    s64 size();

private:
    void** handleCell_;
    bool failed_;
};

}  // namespace qorv
