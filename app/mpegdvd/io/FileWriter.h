// A write-only platform file. Everything the DVD library writes to disk
// goes through it (directly or through SplitWriter).
#pragma once

#include "DvdTypes.h"

#include <string>

namespace qorv {

// The last file that a writer of this thread could not create or write, and
// the system's reason, for the message of the job that fails because of it.
struct WriteFailure {
    std::string file;
    unsigned long error = 0;  // the system's error code; 0: none since cleared
    // "FILE: the system's message".
    std::string text() const;
};
WriteFailure lastWriteFailure();
void clearWriteFailure();
// For writers of other kinds (0 as the error: a short write, a full disk).
void recordWriteFailure(const std::string& file, unsigned long error);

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
    // below the one asked for marks the writer as failed (a short write that
    // sets no error counts as a full disk) and is the thread's last failure.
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
    void fail(unsigned long error);

    void** handleCell_;
    bool failed_;
    std::string name_;
};

}  // namespace qorv
