// The frame-rate table of MPEG video and the fields of a sequence header
// (ISO/IEC 11172-2, 13818-2).
#pragma once

#include <cstdint>

namespace mpegcore {

struct FrameRate {
    uint32_t numerator;
    uint32_t denominator;
};

// By frame_rate_code; code 0 and the reserved codes 9 to 15 have none.
inline constexpr FrameRate kFrameRates[9] = {{0, 1},  {24000, 1001}, {24, 1},       {25, 1}, {30000, 1001},
                                             {30, 1}, {50, 1},       {60000, 1001}, {60, 1}};

constexpr bool hasFrameRate(unsigned code)
{
    return code >= 1 && code <= 8;
}
// Frames per second; 0 for a code without a rate.
constexpr double frameRate(unsigned code)
{
    return hasFrameRate(code) ? double(kFrameRates[code].numerator) / double(kFrameRates[code].denominator) : 0.0;
}
// The frame period in 27 MHz ticks (exact for every code); 0 for a code
// without a rate.
constexpr uint32_t framePeriod27MHz(unsigned code)
{
    return hasFrameRate(code) ? uint32_t(27000000ull * kFrameRates[code].denominator / kFrameRates[code].numerator) : 0;
}

// The fixed fields of a sequence header, read from the 8 bytes that
// follow its start code 00 00 01 B3.
namespace seq {
inline unsigned horizontalSize(const uint8_t* q)
{
    return (unsigned(q[0]) << 4) | (q[1] >> 4);
}
inline unsigned verticalSize(const uint8_t* q)
{
    return ((q[1] & 0xFu) << 8) | q[2];
}
inline unsigned aspectRatio(const uint8_t* q)
{
    return q[3] >> 4;
}
inline unsigned frameRateCode(const uint8_t* q)
{
    return q[3] & 0xFu;
}
// 18 bits in units of 400 bit/s.
inline unsigned bitRateValue(const uint8_t* q)
{
    return (unsigned(q[4]) << 10) | (unsigned(q[5]) << 2) | (q[6] >> 6);
}
inline unsigned marker(const uint8_t* q)
{
    return (q[6] >> 5) & 1u;
}
// 10 bits in units of 16 kbit (2 kbyte).
inline unsigned vbvBufferSize(const uint8_t* q)
{
    return ((q[6] & 0x1Fu) << 5) | (q[7] >> 3);
}
inline unsigned constrained(const uint8_t* q)
{
    return (q[7] >> 2) & 1u;
}
inline unsigned loadIntraMatrix(const uint8_t* q)
{
    return (q[7] >> 1) & 1u;
}
// The non-intra flag when no intra matrix follows; else the matrix's first bit.
inline unsigned lastBit(const uint8_t* q)
{
    return q[7] & 1u;
}
}  // namespace seq

}  // namespace mpegcore
