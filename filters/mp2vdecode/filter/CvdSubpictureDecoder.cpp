/*
 * Decodes a subtitle unit in two steps: ParseControl reads the command records into the object's
 * times, position, colours and field offsets, and Blend draws the run-length pixel data with that
 * state. ParseControl therefore has to run before Blend, and start must be set before ParseControl
 * because the stop time is counted from it.
 */
#include "CvdSubpictureDecoder.h"

namespace {

// A nibble of 4-F is a run of 1-3 pixels; 0-3 and the next nibble fill the
// rest of the line with that nibble's value.
bool ReadCvdCode(SubpictureDecoder::FieldReader& reader, SubpictureDecoder::Code& code)
{
    unsigned n = 0;
    if (!reader.Read(4, n))
        return false;
    if (n >= 4) {
        // The upper two bits are the run length and the lower two the colour: B is binary 1011, a
        // run of 2 pixels in colour 3.
        code = {int(n >> 2), int(n & 3), false};
        return true;
    }
    unsigned m = 0;
    if (!reader.Read(4, m))
        return false;
    // The first nibble only marks the fill and its value is dropped. Nibbles 0 and 2 fill the rest
    // of the line with colour 2.
    code = {0, int(m & 3), true};
    return true;
}

}  // namespace

bool CvdSubpictureDecoder::ParseControl(const uint8_t* b, size_t held)
{
    if (held < 4)
        return false;
    const size_t size = Be16(b);
    const size_t commands = Be16(b + 2);
    // Both offsets are checked before the loop, which then stays within size; a trailing record
    // shorter than 4 bytes is ignored.
    if (size > held || commands > size)
        return false;
    for (size_t at = commands; at + 4 <= size; at += 4) {
        const uint8_t* r = b + at;
        switch (r[0]) {
        case 0x04: {
            const int64_t ticks = (int64_t(r[1]) << 16) + (r[2] << 8) + r[3];
            // 90 kHz ticks to 100 ns units: bytes 02 BF 20 are 180000 ticks, giving 20000000 units
            // or 2 seconds. The product needs 64 bits.
            stop = start + ticks * 10000 / 90;
            break;
        }
        case 0x17:
            // Two 10-bit numbers packed into the low 20 bits: bytes 05 A1 2C give x = 320 + 40 =
            // 360 and y = 256 + 44 = 300.
            StartX = uint16_t(((r[1] & 0x0F) << 6) + (r[2] >> 2));
            StartY = uint16_t(((r[2] & 0x03) << 8) + r[3]);
            break;
        case 0x1F:
            StopX = uint16_t(((r[1] & 0x0F) << 6) + (r[2] >> 2));
            StopY = uint16_t(((r[2] & 0x03) << 8) + r[3]);
            break;
        case 0x24:
        case 0x25:
        case 0x26:
        case 0x27: {
            SubpictureColour& c = colours[r[0] - 0x24];
            c.y = r[1];
            c.cr = r[2];
            c.cb = r[3];
            break;
        }
        case 0x37:
            colours[3].contrast = r[2] >> 4;
            colours[2].contrast = r[2] & 0x0F;
            colours[1].contrast = r[3] >> 4;
            colours[0].contrast = r[3] & 0x0F;
            break;
        case 0x47:
            fieldOffset[0] = int32_t((r[2] << 8) + r[3]);
            break;
        case 0x4F:
            fieldOffset[1] = int32_t((r[2] << 8) + r[3]);
            break;
        default:
            // Highlight colours and contrasts (0x2C-0x2F, 0x3F) and unknown
            // records do not change the drawing.
            break;
        }
    }
    return true;
}

void CvdSubpictureDecoder::Blend(const uint8_t* bytes, size_t size, uint8_t* const planes[3], int pitch, int height,
                                 const SubpictureColour*) const
{
    int x0, y0, width;
    Placement(pitch, height, x0, y0, width);
    const Canvas canvas = {planes, pitch, height, {0, 0, pitch, height}};
    // The colours passed in are left unnamed and unused; this name is the member filled by
    // ParseControl.
    Walk(bytes, size, canvas, x0, y0, x0 + width, false, colours, ReadCvdCode);
}
