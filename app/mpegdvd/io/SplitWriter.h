// Writes one long byte stream across a list of part files of bounded size
// (the VOB part set of a title set). Every part but the last one reached
// holds exactly `limit` bytes; parts after the last one reached are not
// created. Concatenating the parts in list order gives the stream back.
#pragma once

#include "DvdTypes.h"

#include <string>
#include <vector>

namespace qorv {

class FileWriter;

class SplitWriter {
public:
    // Title VOB parts of authoring and quick copy: 524,287 packs of 2048 bytes.
    static constexpr s64 kTitleVobLimit = 1073739776;
    // VOB parts written by the shrink: 500,000 packs.
    static constexpr s64 kShrinkVobLimit = 1024000000;

    // names must hold at least one name (an empty list gives a writer whose
    // writes return 0); limit <= 0 never splits. The first part is opened here.
    SplitWriter(std::vector<std::string> names, s64 limit, bool create);
    ~SplitWriter();
    SplitWriter(const SplitWriter&) = delete;
    SplitWriter& operator=(const SplitWriter&) = delete;

    // The bytes written by the one or two part writes. A call switches parts
    // at most once; on the last part everything goes in, past the limit.
    // The counters advance by count whatever the platform took; a short
    // write or a part that could not be created makes good() false.
    int write(const void* data, int count);
    // Writes count bytes over what the stream already holds at stream
    // offset at (in one part: they must not cross a part boundary), and
    // leaves the stream's end where it was. False when the part is not
    // open or the write comes up short (good() is false then too).
    bool writeAt(s64 at, const void* data, int count);
    // Flushes and closes every part; later writes return 0. Returns 0.
    int close();

    // False once a part could not be created or a write came up short.
    bool good() const { return !failed_; }
    u64 total() const { return total_; }
    // Index of the current part in the name list.
    size_t currentPart() const { return current_; }
    size_t partsOpened() const;

private:
    struct Part {
        std::string name;
        FileWriter* writer;
    };
    FileWriter* openPart(size_t index);

    u64 total_;
    s64 partBytes_;
    s64 limit_;
    bool create_;
    std::vector<Part> parts_;
    size_t current_;
    bool failed_;
};

}  // namespace qorv
