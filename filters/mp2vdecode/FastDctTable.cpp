#include "FastDctTable.h"

namespace {

FastDctTable::Entry EntryOf(const VlcTable::Entry& e)
{
    if (e.length == 0)
        return FastDctTable::Entry{0, 0, 0};
    if (e.value == DctEndOfBlock || e.value == DctEscape)
        return FastDctTable::Entry{e.length, 0, e.value};
    if (e.value >= 0 && DctLevel(e.value) > 0)
        return FastDctTable::Entry{e.length, (uint8_t)DctRun(e.value), (int16_t)DctLevel(e.value)};
    return FastDctTable::Entry{0, 0, 0};
}

}  // namespace

FastDctTable::FastDctTable(const VlcTable& full)
{
    // A code that begins with fewer than six zeros ends within the first ten
    // bits, whatever follows them.
    for (uint32_t bits = 0; bits < (1u << 10); ++bits) {
        const VlcTable::Entry& e = full.Lookup(bits << 6);
        short_[bits] = bits >= 16 && e.length <= 10 ? EntryOf(e) : Entry{0, 0, 0};
        long_[bits] = EntryOf(full.Lookup(bits));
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
