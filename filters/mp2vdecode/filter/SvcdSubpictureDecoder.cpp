/*
 * Reads an SVCD unit's header into the members and draws its 2-bit pixel codes. ParseControl
 * leaves the area, the palette and the start of each field's data; Blend turns the area into a
 * centred position and lets the base class walk both fields with ReadSvcdCode.
 */
#include "SvcdSubpictureDecoder.h"

namespace {

// A group of 1-3 is one pixel of that value; 0 and the next group r are
// r + 1 pixels of value 0.
bool ReadSvcdCode(SubpictureDecoder::FieldReader& reader, SubpictureDecoder::Code& code)
{
    unsigned c = 0;
    if (!reader.Read(2, c))
        return false;
    if (c) {
        code = {1, int(c), false};
        return true;
    }
    unsigned r = 0;
    if (!reader.Read(2, r))
        return false;
    // The groups 0 and 2 give three pixels of value 0; the longest run is four.
    code = {int(r) + 1, 0, false};
    return true;
}

}  // namespace

bool SvcdSubpictureDecoder::ParseControl(const uint8_t* b, size_t held)
{
    if (held < 4)
        return false;
    const size_t size = Be16(b);
    // A unit whose declared size is not all here yet is refused until continuations complete it.
    if (size < 2 || size > held)
        return false;
    const bool hasDuration = (b[2] & 0x04) != 0;
    // The optional duration takes 4 bytes, so the area starts at byte 8 instead of 4.
    const size_t h = hasDuration ? 8 : 4;
    if (h + 25 > held)
        return false;
    const size_t q = (b[h + 24] & 0xC0) ? h + 29 : h + 25;
    if (q + 2 > held)
        return false;
    if (hasDuration) {
        const int32_t ticks = int32_t((uint32_t(b[4]) << 24) | (uint32_t(b[5]) << 16) | (uint32_t(b[6]) << 8) | b[7]);
        // Converts 90 kHz ticks to 100 ns units: 90000 ticks give 10000000, one second.
        // Multiplying first, in 64 bits, keeps the precision.
        stop = start + int64_t(ticks) * 10000 / 90;
    }
    StartX = uint16_t(Be16(b + h));
    StartY = uint16_t(Be16(b + h + 2));
    StopX = uint16_t(StartX + Be16(b + h + 4));
    StopY = uint16_t(StartY + Be16(b + h + 6));
    for (int k = 0; k < 4; ++k) {
        const uint8_t* e = b + h + 8 + 4 * k;
        colours[k] = {uint8_t(e[3] >> 4), e[0], e[1], e[2]};
    }
    fieldOffset[0] = int32_t(q + 2);
    // The second offset counts from the byte after its own 16-bit word: with q = 29 and a word of
    // 500 the fields start at 31 and 531.
    fieldOffset[1] = int32_t(q + 2 + Be16(b + q));
    return true;
}

void SvcdSubpictureDecoder::Blend(const uint8_t* bytes, size_t size, uint8_t* const planes[3], int pitch, int height,
                                  const SubpictureColour*) const
{
    int x0, y0, width;
    Placement(pitch, height, x0, y0, width);
    const Canvas canvas = {planes, pitch, height, {0, 0, pitch, height}};
    // The colours used are the unit's own palette, since the parameter is unnamed. The codes have
    // no fill form, so lines must end at the area's right edge.
    Walk(bytes, size, canvas, x0, y0, x0 + width, true, colours, ReadSvcdCode);
}
