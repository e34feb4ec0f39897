// The 33-bit 90 kHz time stamps of MPEG systems: the 5-byte PTS/DTS field
// of a PES header (also the SCR of an MPEG-1 pack) and the 6-byte SCR field
// of an MPEG-2 pack header.
#pragma once

#include <cstdint>

namespace mpegcore {

constexpr uint64_t kTimestampMask = 0x1FFFFFFFFull;

// The 36 bits of a time stamp after its 4-bit prefix (MPEG-2 SCR: after
// its '01'): 3 value bits, a marker, 15 bits, a marker, 15 bits, a marker.
constexpr uint64_t timestampFromBits(uint64_t bits36)
{
    return (((bits36 >> 33) & 7u) << 30) | (((bits36 >> 17) & 0x7FFFu) << 15) | ((bits36 >> 1) & 0x7FFFu);
}
constexpr bool timestampMarkersSet(uint64_t bits36)
{
    return ((bits36 >> 32) & 1u) && ((bits36 >> 16) & 1u) && (bits36 & 1u);
}

// The value of a 5-byte PTS/DTS field; the prefix and markers are not
// looked at.
uint64_t decodePts(const uint8_t* field);
// True when the three marker bits of a PTS/DTS field are set.
bool ptsMarkersSet(const uint8_t* field);
// Writes ticks (modulo 2^33) as a PTS/DTS field whose high nibble is that
// of prefix (0x20 for a lone PTS, 0x30/0x10 for PTS and DTS) and whose
// marker bits are set.
void encodePts(uint8_t* field, uint64_t ticks, uint8_t prefix);

// The 33-bit base of the 6-byte SCR field of an MPEG-2 pack header (the
// bytes after 00 00 01 BA) and its 9-bit extension.
uint64_t decodeScrBase(const uint8_t* field);
unsigned decodeScrExtension(const uint8_t* field);
// Writes the field with '01' and its marker bits.
void encodeScr(uint8_t* field, uint64_t base, unsigned extension);

}  // namespace mpegcore
