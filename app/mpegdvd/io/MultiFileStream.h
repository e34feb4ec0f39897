// An ordered list of files read as one byte stream with 64-bit positions:
// a VOB set, where a sector number of an IFO table times 2048 is a position
// in the stream. A file that cannot be opened counts as empty.
#pragma once

#include "IFileStream.h"

#include <string>
#include <vector>

namespace qorv {

class MultiFileStream {
public:
    struct Member {
        std::string name;
        s64 start = 0;                // offset of the file's first byte in the stream
        s64 size = 0;                 // the file's size when it was opened
        IFileStream* file = nullptr;  // owned by the stream; null after close
    };

    // Opens every file in list order. The block size is accepted for the
    // callers that pass one; it is unused.
    explicit MultiFileStream(std::vector<std::string> names, int blockSize = 32768);
    ~MultiFileStream();
    MultiFileStream(const MultiFileStream&) = delete;
    MultiFileStream& operator=(const MultiFileStream&) = delete;

    s64 tell() const { return position_; }
    s64 size() const { return total_; }
    bool eof() const { return position_ >= total_; }
    const std::vector<Member>& members() const { return members_; }

    // Up to count bytes from the position on, across file boundaries; the
    // number read (fewer at the end of the set, 0 when no file holds the
    // position). A member that delivers fewer bytes than its recorded size
    // ends the read with the bytes obtained so far; a negative result of a
    // member is returned when nothing was read before it.
    int read(u8* buffer, int count);
    // Positions the stream at target when a file holds it; otherwise the
    // position stays and reads give 0 until a seek succeeds. Always 1.
    int seek(s64 target);
    // Closes and deletes every member's file; 0.
    int close();

private:
    s64 position_ = 0;
    s64 total_ = 0;
    std::vector<Member> members_;
    std::size_t current_ = 0;  // index of the member the last read or seek used
};

}  // namespace qorv
