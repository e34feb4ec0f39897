/*
 * Turns a video stream into counts, last positions and optional record lists of its pictures,
 * sequence headers and GOP headers. The running byte total is the base of the positions and the
 * scanner carries its state over, so blocks must be fed in stream order without gaps.
 */
#include "StartCodeIndex.h"

namespace qorv {

StartCodeIndex::StartCodeIndex(u32 gopCapacity, u32 sequenceCapacity, u32 pictureCapacity)
    : recordGops_(gopCapacity), recordSequences_(sequenceCapacity), recordPictures_(pictureCapacity), gopCount_(0),
      sequenceCount_(0), pictureCount_(0), bytesFed_(0), lastGop_(0), lastSequence_(0), lastPicture_(0)
{
    gops.reserve(gopCapacity);
    sequences.reserve(sequenceCapacity);
    pictures.reserve(pictureCapacity);
}

void StartCodeIndex::record(std::vector<Record>& list, bool on, s64 position)
{
    if (!on)
        return;
    if (!list.empty())
        list.back().length = u32(position - list.back().position);
    list.push_back(Record{position, 0});
}

int StartCodeIndex::feed(const u8* block, s32 length)
{
    int found = 0;
    if (block && length > 0) {
        int pos = 0;
        for (;;) {
            const int v = scanner_.next(block, length, pos);
            if (v >= length)
                break;
            ++found;
            // v indexes the code byte, 3 after the prefix start, which may lie in an earlier
            // block: with 100 bytes fed and v = 0 the position is 97.
            const s64 position = bytesFed_ + v - 3;
            switch (block[v]) {
            case 0x00:
                record(pictures, recordPictures_ != 0, position);
                ++pictureCount_;
                lastPicture_ = position;
                break;
            case 0xB3:
                record(sequences, recordSequences_ != 0, position);
                ++sequenceCount_;
                lastSequence_ = position;
                break;
            case 0xB8:
                record(gops, recordGops_ != 0, position);
                ++gopCount_;
                lastGop_ = position;
                break;
            default:
                break;
            }
        }
    }
    // Added after the scan, since the positions above count from the block's first byte.
    if (length > 0)
        bytesFed_ += length;
    return found;
}

bool StartCodeIndex::finish()
{
    // The unsigned subtraction wraps, so lengths below 4 GiB come out right even when positions
    // exceed 32 bits.
    for (std::vector<Record>* list : {&gops, &sequences, &pictures})
        if (!list->empty())
            list->back().length = u32(bytesFed_) - u32(list->back().position);
    return !gops.empty() || !sequences.empty() || !pictures.empty();
}

}  // namespace qorv
