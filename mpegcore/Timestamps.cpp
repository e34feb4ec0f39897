/*
 * Packs and unpacks the 33-bit time stamps. Decoding reads a field as one big-endian number and
 * cuts out the 36 bits that timestampFromBits takes apart; encoding places each run of bits by
 * shifts and masks, which also drop whatever lies above bit 32.
 */
#include "mpegcore/Timestamps.h"

namespace mpegcore {

namespace {

uint64_t readBE(const uint8_t* p, int n)
{
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

constexpr uint64_t kBits36 = 0xFFFFFFFFFull;

}  // namespace

uint64_t decodePts(const uint8_t* field)
{
    return timestampFromBits(readBE(field, 5) & kBits36);
}

bool ptsMarkersSet(const uint8_t* field)
{
    return timestampMarkersSet(readBE(field, 5) & kBits36);
}

void encodePts(uint8_t* field, uint64_t ticks, uint8_t prefix)
{
    const uint64_t t = ticks;
    field[0] = uint8_t((prefix & 0xF0) | ((t >> 29) & 0x0E) | 1);
    field[1] = uint8_t(t >> 22);
    field[2] = uint8_t(((t >> 14) & 0xFE) | 1);
    field[3] = uint8_t(t >> 7);
    field[4] = uint8_t(((t << 1) & 0xFE) | 1);
}

uint64_t decodeScrBase(const uint8_t* field)
{
    // The shift drops the 9-bit extension and its marker; the mask then removes the leading '01'.
    return timestampFromBits((readBE(field, 6) >> 10) & kBits36);
}

unsigned decodeScrExtension(const uint8_t* field)
{
    return unsigned(readBE(field, 6) >> 1) & 0x1FFu;
}

void encodeScr(uint8_t* field, uint64_t base, unsigned extension)
{
    const uint64_t v = base;
    // Bits 32 to 30 go above the marker 0x04, bits 29 and 28 below it.
    field[0] = uint8_t(0x40 | ((v >> 27) & 0x38) | 0x04 | ((v >> 28) & 0x03));
    field[1] = uint8_t(v >> 20);
    field[2] = uint8_t(((v >> 12) & 0xF8) | 0x04 | ((v >> 13) & 0x03));
    field[3] = uint8_t(v >> 5);
    field[4] = uint8_t(((v << 3) & 0xF8) | 0x04 | ((extension >> 7) & 0x03));
    field[5] = uint8_t(((extension << 1) & 0xFE) | 1);
}

}  // namespace mpegcore
