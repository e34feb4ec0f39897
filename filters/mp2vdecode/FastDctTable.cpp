/*
 * Expands a full code table into one entry for each ten-bit value, repeating a short code for all
 * the bits that may follow it.
 */
#include "FastDctTable.h"

FastDctTable::FastDctTable(const VlcTable& full)
{
    // A 2-bit code fills 256 entries, since 8 free bits follow it.
    for (uint32_t bits = 0; bits < (1u << Bits); ++bits) {
        // The code that begins these bits, whatever follows them.
        const VlcTable::Entry& e = full.Lookup(bits << (16 - Bits));
        Entry& f = entries_[bits];
        f = Entry{0, 0, 0};
        // The zero level left here sends the reader to the full table.
        if (e.length == 0 || e.length > Bits)
            continue;
        if (e.value == DctEndOfBlock || e.value == DctEscape)
            f = Entry{e.length, 0, e.value};
        else if (e.value >= 0 && DctLevel(e.value) > 0)
            f = Entry{e.length, (uint8_t)DctRun(e.value), (int16_t)DctLevel(e.value)};
    }
}

const FastDctTable& FastDctTableZero()
{
    static const FastDctTable table(DctTableZero);
    return table;
}

const FastDctTable& FastDctTableOne()
{
    static const FastDctTable table(DctTableOne);
    return table;
}
