// The MPEG start-code scanner of the start-code index and the video timer
// (the one of mpegcore, which carries its state from block to block), and
// the zero run before a prefix.
#pragma once

#include "DvdTypes.h"

#include "mpegcore/StartCodes.h"

namespace qorv {

using StartCodeScanner = mpegcore::StartCodeScanner;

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

}  // namespace qorv
