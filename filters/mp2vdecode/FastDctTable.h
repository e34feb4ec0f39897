// The first step of coefficient decoding: the run and level of every DCT
// code of up to ten bits read straight from the next ten bits of the
// stream, so that the common codes cost one table read. End of block and
// escape are read there too; longer codes are left to the full table
// (mpegcore's VlcTable), which also defines the codes this is built from.
#pragma once

#include <stdint.h>

#include "mpegcore/VlcTables.h"

class FastDctTable {
public:
    static constexpr int Bits = 10;

    struct Entry {
        uint8_t length;  // of the code, without the sign bit that follows it
        uint8_t run;
        int16_t level;  // > 0 a coefficient; DctEndOfBlock, DctEscape; 0: ask the full table
    };

    explicit FastDctTable(const VlcTable& full);

    // The entry of the next ten bits (the next bit in bit 9).
    const Entry& Lookup(uint32_t peek10) const { return entries_[peek10]; }

private:
    Entry entries_[1 << Bits];
};

// Built on first use from mpegcore's tables, whose construction as globals
// of another library is not ordered before ours.
const FastDctTable& FastDctTableZero();  // over DctTableZero
const FastDctTable& FastDctTableOne();   // over DctTableOne
