// One received sub-picture unit: its bytes, its display window in time and
// what its control data say (area, field offsets, colours and contrasts).
// The kinds (DVD, CVD, SVCD) differ in their control formats and pixel
// codes; they share the blend arithmetic, the run drawing and the walk over
// the two interleaved fields, which live here.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include <guiddef.h>

struct SubpictureColour {
    uint8_t contrast;  // 0..15; 0 leaves the picture as it is
    uint8_t y;
    uint8_t cr;
    uint8_t cb;
};

// The stop time of a unit whose end is not known yet.
constexpr int64_t OpenStopTime = 0x7FFFFFFFFFFFFFFFLL;

// A DVD unit's size field is 16 bits; nothing longer is a unit, and a
// damaged stream of untimed continuations must not grow one without bound.
constexpr size_t MaxSubpictureUnitBytes = 65535;

// The picture sample v under a pixel of colour c with contrast k (0..15).
inline uint8_t BlendPixel(int v, int c, int k)
{
    return static_cast<uint8_t>(v - ((k * (v - c)) >> 4));
}

class SubpictureDecoder {
public:
    virtual ~SubpictureDecoder() = default;

    // Reads the control data of bytes[0, size) into the members; false when
    // they are incomplete or inconsistent (what was read before stays).
    // The same bytes always give the same result.
    virtual bool ParseControl(const uint8_t* bytes, size_t size) = 0;
    // Draws the pixel data of bytes[0, size) into a 4:2:0 picture (chroma
    // rows pitch / 2 apart, half the lines). Only DVD units use colours.
    virtual void Blend(const uint8_t* bytes, size_t size, uint8_t* const planes[3], int pitch, int height,
                       const SubpictureColour colours[4]) const = 0;

    // The same on the unit's own bytes.
    bool ParseControl() { return ParseControl(bytes.data(), bytes.size()); }
    void Blend(uint8_t* const planes[3], int pitch, int height, const SubpictureColour colours[4]) const
    {
        Blend(bytes.data(), bytes.size(), planes, pitch, height, colours);
    }

    // Appends received bytes up to MaxSubpictureUnitBytes; returns how many
    // did not fit and were dropped.
    size_t Append(const uint8_t* data, size_t size);

    int64_t start = 0;
    int64_t stop = 0;
    std::vector<uint8_t> bytes;
    int32_t fieldOffset[2] = {0, 0};
    uint16_t StartX = 0, StartY = 0, StopX = 0, StopY = 0;
    uint8_t ColCon[4] = {0, 0, 0, 0};

    // A pixel code: a run of pixels of one value, or the rest of the line;
    // each kind reads its own from a FieldReader.
    struct Code {
        int run;
        int value;
        bool fill;
    };
    class FieldReader;
    using ReadCode = bool (*)(FieldReader& reader, Code& code);

protected:
    struct Rect {
        int left, top, right, bottom;  // right and bottom exclusive
    };
    struct Canvas {
        uint8_t* const* planes;
        int pitch;
        int height;
        Rect clip;  // inside [0, pitch) x [0, height)
    };

    // Decodes codes field by field from the two field offsets, lines
    // starting at column x0 from line y0; a line ends with a fill code, and
    // also when x reaches lineEnd if endAtLineEnd. Stops where a field's
    // data or the bytes end.
    void Walk(const uint8_t* bytes, size_t size, const Canvas& canvas, int x0, int y0, int lineEnd, bool endAtLineEnd,
              const SubpictureColour entries[4], ReadCode read) const;
    // CVD and SVCD units keep only their area's size: drawn centred, their
    // first line at (3 x height - area height) / 4, whatever the coded place.
    void Placement(int pitch, int height, int& x0, int& y0, int& width) const
    {
        width = int(StopX) - int(StartX);
        x0 = (pitch - width) / 2;
        y0 = (3 * height - (int(StopY) - int(StartY))) / 4;
    }
    static void DrawRun(const Canvas& canvas, int y, int x, int n, const SubpictureColour& e);
    static unsigned Be16(const uint8_t* p) { return (unsigned(p[0]) << 8) | p[1]; }
};

// Reads pixel data MSB first in groups of 1..8 bits that never cross a byte,
// keeping one running position per field.
class SubpictureDecoder::FieldReader {
public:
    FieldReader(const uint8_t* bytes, size_t size, const int32_t fieldOffset[2]);

    // Whether the current field still has data (and the bytes do).
    bool HasData() const;
    // False, reading nothing, when the group lies past the bytes.
    bool Read(int bits, unsigned& value);
    // At the end of a line: to the next whole byte, then the other field.
    void EndLine();

private:
    const uint8_t* bytes_;
    size_t size_;
    size_t bit_[2];
    size_t limit_[2];
    int field_ = 0;
};

// The unit for a sub-picture subtype, or nullptr for any other subtype
// (and when it cannot be allocated: *outOfMemory tells which).
std::unique_ptr<SubpictureDecoder> CreateSubpictureDecoder(const GUID& subtype, bool* outOfMemory);
