/*
 * Computes the sector check code one byte at a time, using a 256-entry table built on first use
 * that folds eight polynomial steps into one lookup.
 */
#include "CdEdc.h"

namespace {

struct EdcTable {
    std::uint32_t entry[256];
    EdcTable()
    {
        // The reflected form of (x^16 + x^15 + x^2 + 1)(x^16 + x^2 + x + 1).
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t v = i;
            // For i = 128, seven shifts bring the set bit down to 1 and the eighth step leaves
            // 0xD8018001.
            for (int k = 0; k < 8; ++k)
                v = (v >> 1) ^ ((v & 1) ? 0xD8018001u : 0u);
            entry[i] = v;
        }
    }
};

const EdcTable& Table()
{
    static const EdcTable table;
    return table;
}

}  // namespace

std::uint32_t ComputeCdEdc(const std::uint8_t* bytes, int end, int start)
{
    const EdcTable& t = Table();
    std::uint32_t value = 0;
    for (int i = start; i < end; ++i)
        value = t.entry[(value ^ bytes[i]) & 0xFF] ^ (value >> 8);
    return value;
}
