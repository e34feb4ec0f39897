// The MPEG start-code scanner shared by the start-code index and the video
// timer: it finds 00 00 01 prefixes byte by byte and carries its state
// from one block to the next, so a prefix split over two blocks is found.
#pragma once

#include "DvdTypes.h"

namespace qorv {

struct StartCodeScanner {
    // The previous byte completed a prefix 00 00 01.
    bool found = false;
    // Consecutive zero bytes just seen.
    u32 zeros = 0;

    // The index of the next start-code value byte (the byte after 00 00 01)
    // at or after pos, with pos moved past it; length when the block holds
    // none (the state then carries into the next block).
    int next(const u8* block, int length, int& pos)
    {
        while (pos < length) {
            if (found) {
                found = false;
                return pos++;
            }
            const u8 b = block[pos++];
            if (b != 0) {
                if (b == 1 && zeros > 1)
                    found = true;
                zeros = 0;
            } else {
                ++zeros;
            }
        }
        return length;
    }
};

// Counts the zero bytes at the start of p (at most length) and returns
// the count. start receives the position of the last two of those zeros
// when at least two were counted and the byte after them is 0x01 (the
// start of 00 00 01), else p itself.
inline int findStartCode(const u8* p, int length, const u8*& start)
{
    int zeros = 0;
    while (zeros < length && p[zeros] == 0)
        ++zeros;
    start = p;
    if (zeros >= 2 && zeros < length && p[zeros] == 0x01)
        start = p + zeros - 2;
    return zeros;
}

} // namespace qorv
