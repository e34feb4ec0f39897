/*
 * Reads a DVD sub-picture unit and draws it into three picture planes. ParseControl walks the
 * chain of control sequences and leaves the stop time, the colour and contrast bytes, the area and
 * the field offsets in members; Blend turns these into a clip rectangle and four palette entries,
 * then hands ReadDvdCode to the inherited Walk. A unit has to be parsed before it is blended,
 * since Blend takes the area and contrasts from those members.
 */
#include "DvdSubpictureDecoder.h"

#include <algorithm>

namespace {

// One to four nibbles: 4-F a run of 1-3, 1x-3x of 4-15, 4xx-Fxx of 16-63,
// 01xx-0Fxx of 64-255 pixels; 00xx fills the rest of the line.
bool ReadDvdCode(SubpictureDecoder::FieldReader& reader, SubpictureDecoder::Code& code);

}  // namespace

// Another round needs next to lie at or past the end of the commands just read, so cur grows each
// time and a chain that points backwards cannot loop. False may come after some members were
// already set.
bool DvdSubpictureDecoder::ParseControl(const uint8_t* b, size_t held)
{
    if (held < 4)
        return false;
    const size_t size = Be16(b);
    const size_t first = Be16(b + 2);
    if (size > held || first > size)
        return false;
    size_t cur = first;
    for (;;) {
        if (cur + 4 > size)
            return false;
        const unsigned delay = Be16(b + cur);
        const size_t next = Be16(b + cur + 2);
        if (next > size || next < first)
            return false;
        size_t p = cur + 4;
        bool listEnded = false;
        while (!listEnded) {
            if (p >= size)
                break;
            const uint8_t code = b[p];
            switch (code) {
            case 0x00:
            case 0x01:
                ++p;
                break;
            case 0x02:
                // The delay counts 1024 ticks of a 90 kHz clock, the times 100 ns units: 90 gives
                // 10000 * 1024, which is 1.024 s after start.
                stop = start + int64_t((int64_t(delay) * 10000) / 90) * 1024;
                ++p;
                break;
            case 0x03:
            case 0x04:
                if (p + 2 >= size) {
                    listEnded = true;
                    break;
                }
                ColCon[code == 0x03 ? 0 : 2] = b[p + 1];
                ColCon[code == 0x03 ? 1 : 3] = b[p + 2];
                p += 3;
                break;
            case 0x05:
                if (p + 6 >= size) {
                    listEnded = true;
                    break;
                }
                // Two 12-bit coordinates share three bytes. The stored end is inclusive and the +
                // 1 makes it exclusive: 00 02 CF gives 0 and 720.
                StartX = uint16_t((b[p + 1] << 4) + (b[p + 2] >> 4));
                StopX = uint16_t(((b[p + 2] & 0x0F) << 8) + b[p + 3] + 1);
                StartY = uint16_t((b[p + 4] << 4) + (b[p + 5] >> 4));
                StopY = uint16_t(((b[p + 5] & 0x0F) << 8) + b[p + 6] + 1);
                p += 7;
                break;
            case 0x06:
                if (p + 4 >= size) {
                    listEnded = true;
                    break;
                }
                fieldOffset[0] = int32_t(Be16(b + p + 1));
                fieldOffset[1] = int32_t(Be16(b + p + 3));
                p += 5;
                break;
            default:
                // 0xFF ends a list; 0x07 (colour changes within the area)
                // is not supported and ends it the same way.
                ++p;
                listEnded = true;
                break;
            }
        }
        // The last sequence points to itself, so reading it always ends here.
        if (p > next || p >= size)
            return true;
        cur = next;
    }
}

void DvdSubpictureDecoder::Blend(const uint8_t* bytes, size_t size, uint8_t* const planes[3], int pitch, int height,
                                 const SubpictureColour colours[4]) const
{
    // Contrasts by pixel value: background, pattern, emphasis 1, emphasis 2.
    const uint8_t contrast[4] = {uint8_t(ColCon[3] & 0x0F), uint8_t(ColCon[3] >> 4), uint8_t(ColCon[2] & 0x0F),
                                 uint8_t(ColCon[2] >> 4)};
    SubpictureColour entries[4];
    for (int k = 0; k < 4; ++k)
        entries[k] = {contrast[k], colours[k].y, colours[k].cr, colours[k].cb};
    // No picture width is passed in, so the pitch bounds the clip on the right.
    Canvas canvas = {planes,
                     pitch,
                     height,
                     {std::max(0, int(StartX)), std::max(0, int(StartY)), std::min(pitch, int(StopX)),
                      std::min(height, int(StopY))}};
    if (canvas.clip.left >= canvas.clip.right || canvas.clip.top >= canvas.clip.bottom)
        return;
    Walk(bytes, size, canvas, StartX, StartY, StopX, true, entries, ReadDvdCode);
}

namespace {

bool ReadDvdCode(SubpictureDecoder::FieldReader& reader, SubpictureDecoder::Code& code)
{
    unsigned v = 0, n = 0;
    if (!reader.Read(4, v))
        return false;
    int nibbles = 1;
    for (unsigned limit : {0x4u, 0x10u, 0x40u}) {
        if (v >= limit)
            break;
        if (!reader.Read(4, n))
            return false;
        v = v * 16 + n;
        ++nibbles;
    }
    // The low two bits are the pixel value, the rest the run: nibbles 1 and 2 make 0x12, value 2
    // and run 4. The nibble count is tested as well because short codes are below 0x100 too.
    code.value = int(v & 3);
    code.fill = nibbles == 4 && v < 0x100;
    code.run = int(v >> 2);
    return true;
}

}  // namespace
