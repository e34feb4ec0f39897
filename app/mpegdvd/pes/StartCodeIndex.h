// Records where the GOP headers, sequence headers and pictures of an MPEG
// video elementary stream begin and how far each reaches, while the stream
// is fed to it block by block. It reads no file itself.
#pragma once

#include "StartCodeScanner.h"

#include <vector>

namespace qorv {

class StartCodeIndex {
public:
    struct Record {
        // Stream offset of the first byte of the 00 00 01 prefix.
        s64 position;
        // Bytes to the next start code of the same kind (to the end of the
        // stream for the last one after finish); 0 until then.
        u32 length;
    };

    // A nonzero capacity turns recording of that kind on and reserves room;
    // 0 only counts.
    StartCodeIndex(u32 gopCapacity, u32 sequenceCapacity, u32 pictureCapacity);

    // Scans the block; returns the number of start codes of any value in it.
    int feed(const u8* block, s32 length);
    // Closes the last record of every list; true when any list has one.
    bool finish();

    u32 gopCount() const { return gopCount_; }
    u32 sequenceCount() const { return sequenceCount_; }
    u32 pictureCount() const { return pictureCount_; }
    s64 bytesFed() const { return bytesFed_; }
    s64 lastGopPosition() const { return lastGop_; }
    s64 lastSequencePosition() const { return lastSequence_; }
    s64 lastPicturePosition() const { return lastPicture_; }

    // The recorded lists, in stream order.
    std::vector<Record> gops;
    std::vector<Record> sequences;
    std::vector<Record> pictures;

private:
    static void record(std::vector<Record>& list, bool on, s64 position);

    StartCodeScanner scanner_;
    u32 recordGops_;
    u32 recordSequences_;
    u32 recordPictures_;
    u32 gopCount_;
    u32 sequenceCount_;
    u32 pictureCount_;
    s64 bytesFed_;
    s64 lastGop_;
    s64 lastSequence_;
    s64 lastPicture_;
};

}  // namespace qorv
