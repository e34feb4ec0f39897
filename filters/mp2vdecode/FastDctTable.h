// Coefficient decoding in one table step: the run and level of every DCT
// code read straight from the next 16 bits of the stream. Codes that begin
// with fewer than six zeros are at most ten bits long and are found by the
// first ten bits; those with six zeros or more by the ten bits after the
// zeros. End of block and escape are read there too. Built from the full
// tables (mpegcore's VlcTable), which define the codes.
#pragma once

#include <stdint.h>

#include "mpegcore/VlcTables.h"

class FastDctTable {
public:
    struct Entry {
        uint8_t length;  // of the code, without the sign bit that follows it
        uint8_t run;
        int16_t level;  // > 0 a coefficient; DctEndOfBlock, DctEscape; 0: no code
    };

    explicit FastDctTable(const VlcTable& full);

    // The entry of the next 16 bits (the next bit in bit 15).
    const Entry& Lookup(uint32_t peek16) const { return peek16 >= 0x400 ? short_[peek16 >> 6] : long_[peek16]; }

private:
    Entry short_[1 << 10];  // by the first ten bits (the first 16 unused)
    Entry long_[1 << 10];   // by the 16 bits, the first six of them zero
};

// Built on first use from mpegcore's tables, whose construction as globals
// of another library is not ordered before ours.
const FastDctTable& FastDctTableZero();  // over DctTableZero
const FastDctTable& FastDctTableOne();   // over DctTableOne
