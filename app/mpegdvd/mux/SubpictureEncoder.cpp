/*
 * Builds DVD sub-picture units: run-length coded pixels in two interlaced fields, followed by one
 * control sequence. Button rectangles or a PGM image are first turned into a bitmap of one byte
 * per pixel, and both paths end in spuencode, which codes the even rows, then the odd rows, and
 * adds the control data. The unit is laid out as a 4-byte head, top field, 200-byte gap, bottom
 * field and control sequence. A return of 0 means that no unit was made.
 */
#include "SubpictureEncoder.h"

#include "BitWriter.h"
#include "ByteCursor.h"
#include "LogCallback.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qorv {

namespace {

constexpr int kMaxRowBytes = 180;
// Offset of the top field, and the gap between the fields.
constexpr int kTopField = 4;
constexpr int kFieldGap = 200;
constexpr int kControlSize = 24;
// Bytes that must stay free behind the fields; more than the 24 control bytes and one pad byte
// need, so those are written without further checks.
constexpr int kControlRoom = 100;
// The display area fields of the control sequence hold 12 bits.
constexpr int kMaxDimension = 4096;
constexpr int kMaxRects = 10;

// Writes one run of n pixels of code c (n below 256, not reaching the end
// of the row).
bool writeRun(BitWriter& bits, unsigned n, unsigned c)
{
    // The low two bits hold the colour and the bits above them the count, in the shortest of four
    // sizes. A run of 20 pixels of colour 2 is (20 << 2) | 2 = 0x052 in 12 bits.
    if (n < 4)
        return bits.write((n << 2) | c, 4);
    if (n < 16)
        return bits.write((n << 2) | c, 8);
    if (n < 64)
        return bits.write((n << 2) | c, 12);
    return bits.write((n << 2) | c, 16);
}

bool sizeFits(int width, int height)
{
    return width > 0 && height > 0 && width <= kMaxDimension && height <= kMaxDimension;
}

}  // namespace

int encodeSubpicture(u8* destination, int limit, const u8* bitmap, int width, int height, int firstCol, int firstRow,
                     LogCallback* log)
{
    BitWriter bits(destination, limit);
    if (!destination || width <= 0)
        return 0;
    if (firstCol < 0)
        firstCol = 0;
    bool ok = true;
    // Stepping by two codes a single field; the parity of firstRow selects which one.
    for (int row = firstRow < 0 ? 0 : firstRow; ok && row < height; row += 2) {
        const u8* line = bitmap ? bitmap + size_t(row) * size_t(width) : nullptr;
        // Only the top two bits of a pixel count: 0x00 to 0x3F give colour 0, 0xC0 to 0xFF colour
        // 3. A null bitmap reads as colour 0 throughout.
        auto code = [line](int x) { return line ? unsigned(line[x] >> 6) : 0u; };
        const s64 rowStart = bits.bits();
        int x = firstCol;
        while (ok && x < width) {
            const unsigned c = code(x);
            int n = 1;
            while (x + n < width && code(x + n) == c)
                ++n;
            if (x + n == width) {
                // A count of 0 in a 16-bit code means "to the end of the row", so a row of one
                // colour takes 2 bytes at any width.
                ok = bits.write(c, 16);
            } else {
                int left = n;
                // A count holds at most 255, so 600 pixels become 255, 255 and 90. The loop leaves
                // 1 to 255, never the 0 that would mean the rest of the row.
                while (ok && left > 255) {
                    ok = writeRun(bits, 255, c);
                    left -= 255;
                }
                if (ok)
                    ok = writeRun(bits, unsigned(left), c);
            }
            x += n;
        }
        // Measured before the alignment and rounded up to whole bytes. A row over the limit is
        // only reported; its data stays in the field.
        const s64 rowBytes = (bits.bits() - rowStart + 7) / 8;
        if (rowBytes > kMaxRowBytes && log)
            *log << "encodeSubpicture, Line " << row << " : coded data is " << rowBytes
                 << " bytes long but only 180 byte (1440bit) are allowed." << logwarning;
        bits.align();
    }
    const int size = bits.size();
    if (size > kSpuBufferSize && log)
        *log << "encodeSubpicture: spu size is " << size << " bytes, only 53220 are allowed." << logwarning;
    // A failed write ends the loop early and the size reached is still returned, so the caller has
    // to judge the room from the size.
    return size;
}

int spuencode(u8* unit, int bufferSize, const u8* bitmap, int width, int height, int firstCol, int firstRow,
              LogCallback* log)
{
    if (log)
        *log << "spuencode" << logdebug;
    if (!unit || bufferSize < kTopField + kFieldGap + kControlRoom) {
        if (log)
            *log << "spubuffer too small" << loginfo;
        return 0;
    }
    if (!sizeFits(width, height)) {
        if (log)
            *log << "spuencode: no sub-picture of " << width << " x " << height << " pixels" << logwarning;
        return 0;
    }
    std::memset(unit, 0, size_t(bufferSize));
    const int tfsize =
        encodeSubpicture(unit + kTopField, bufferSize - kTopField, bitmap, width, height, firstCol, firstRow, log);
    // For a blank 720 x 480 bitmap each field has 240 rows of 2 bytes, 480 in all: the bottom
    // field starts at 4 + 480 + 200 = 684 and the control sequence at 1164.
    const int bottom = kTopField + tfsize + kFieldGap;
    int bfsize = 0;
    // A long top field can push this start past the buffer; the bottom field is then skipped and
    // the room check below returns 0.
    if (bottom < bufferSize)
        bfsize =
            encodeSubpicture(unit + bottom, bufferSize - bottom, bitmap, width, height, firstCol, firstRow + 1, log);
    const int hstart = bottom + bfsize;
    if (hstart >= bufferSize - kControlRoom) {
        if (log)
            *log << "spubuffer too small" << loginfo;
        return 0;
    }
    if (log) {
        *log << "topstart = " << kTopField << logdebug;
        *log << "tfsize = " << tfsize << logdebug;
        *log << "bottomstart = " << bottom << logdebug;
        *log << "bfsize = " << bfsize << logdebug;
        *log << "hstart = " << hstart << logdebug;
    }

    u8* d = unit + hstart;
    writeBE16(d + 0, 0);                 // delay
    writeBE16(d + 2, unsigned(hstart));  // the last sequence points at itself
    d[4] = 0x03;                         // colours: emphasis 2, emphasis 1, pattern, background
    d[5] = 0x80;
    d[6] = 0xFB;
    d[7] = 0x04;  // contrast: all 0
    d[8] = 0x00;
    d[9] = 0x00;
    // Corners are inclusive and packed as 12-bit pairs. Width 720 gives x1 = 719 = 0x2CF, stored
    // as 00 02 CF; height 480 gives y1 = 0x1DF, stored with y0 = 2 as 00 21 DF.
    const unsigned x0 = 0, x1 = unsigned(width - 1) & 0xFFF, y0 = 2, y1 = unsigned(height - 1) & 0xFFF;
    d[10] = 0x05;  // display area
    d[11] = u8(x0 >> 4);
    d[12] = u8(((x0 & 0xF) << 4) | (x1 >> 8));
    d[13] = u8(x1);
    d[14] = u8(y0 >> 4);
    d[15] = u8(((y0 & 0xF) << 4) | (y1 >> 8));
    d[16] = u8(y1);
    d[17] = 0x06;  // field addresses
    // Both field addresses count from the start of the unit, not from the control sequence.
    writeBE16(d + 18, kTopField);
    writeBE16(d + 20, unsigned(bottom));
    d[22] = 0x00;  // forced start of display
    d[23] = 0xFF;  // end of commands
    int size = hstart + kControlSize;
    // Keeps the unit's size even; the pad byte is included in the size stored below.
    if (size & 1)
        unit[size++] = 0xFF;
    if (log) {
        *log << "spusize   = " << size << logdebug;
        *log << "dcsqstart = " << hstart << logdebug;
    }
    // The head comes last because the total size and the control offset are known only now.
    writeBE16(unit, unsigned(size));
    writeBE16(unit + 2, unsigned(hstart));
    return size;
}

int createspu(u8* unit, int bufferSize, const std::vector<DvdMenuButton>& rects, int width, int minHeight,
              LogCallback* log)
{
    int height = minHeight;
    for (const DvdMenuButton& r : rects)
        height = std::max(height, r.y1);
    if (log)
        *log << "createspu" << logdebug;
    // Checked before the bitmap is allocated, since its size is the product of these dimensions.
    if (rects.empty() || rects.size() > size_t(kMaxRects) || !sizeFits(width, height))
        return 0;
    std::vector<u8> bitmap(size_t(width) * size_t(height), 0);
    for (const DvdMenuButton& r : rects) {
        const int x0 = std::max(r.x0, 0), y0 = std::max(r.y0, 0);
        // The right edge is exclusive and the bottom row inclusive: x0 = 10 and x1 = 20 paint
        // pixels 10 to 19. That is why an empty rectangle is tested with >= across but > down.
        const int x1 = std::min(r.x1, width - 1), y1 = std::min(r.y1, height - 1);
        if (y0 > y1 || x0 >= x1)
            continue;
        // Later rectangles overwrite earlier ones where they overlap.
        for (int y = y0; y <= y1; ++y)
            std::memset(bitmap.data() + size_t(y) * size_t(width) + size_t(x0), r.paint, size_t(x1 - x0));
    }
    return spuencode(unit, bufferSize, bitmap.data(), width, height, 0, 0, log);
}

namespace {

struct FileCloser {
    std::FILE* f;
    ~FileCloser()
    {
        if (f)
            std::fclose(f);
    }
};

// One decimal number of a PGM header: white space and comment lines (from
// "#" to the end of the line) before it are skipped. False when there is
// no number, or one too large for the header of any image we take.
bool readNumber(std::FILE* f, int& value)
{
    int c = std::fgetc(f);
    for (;;) {
        while (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f')
            c = std::fgetc(f);
        if (c != '#')
            break;
        while (c != EOF && c != '\n')
            c = std::fgetc(f);
    }
    if (c < '0' || c > '9')
        return false;
    long v = 0;
    while (c >= '0' && c <= '9') {
        v = v * 10 + (c - '0');
        // Checking after every digit keeps v below about ten million, so the multiplication cannot
        // overflow.
        if (v > 1000000)
            return false;
        c = std::fgetc(f);
    }
    // The single white-space character after the number is consumed with it.
    value = int(v);
    return true;
}

}  // namespace

int readspu(u8* unit, int bufferSize, const std::string& pgmFile, LogCallback* log)
{
    if (log)
        *log << "readspu" << logdebug;
    std::vector<u8> bitmap(size_t(kSpuBitmapWidth) * kSpuBitmapHeight, 0);
    FileCloser file{std::fopen(pgmFile.c_str(), "rb")};
    if (!file.f || std::fgetc(file.f) != 'P' || std::fgetc(file.f) != '5')
        return 0;
    const int next = std::fgetc(file.f);
    if (next != ' ' && next != '\t' && next != '\r' && next != '\n' && next != '#')
        return 0;
    // The character is put back because a "#" here starts a comment that readNumber must see from
    // its beginning.
    std::ungetc(next, file.f);
    int width = 0, height = 0, maxValue = 0;
    if (!readNumber(file.f, width) || !readNumber(file.f, height) || !readNumber(file.f, maxValue) ||
        !sizeFits(width, height))
        return 0;
    if (width <= kSpuBitmapWidth && height <= kSpuBitmapHeight && maxValue == 255) {
        // Rows are packed at the image's own width, not at kSpuBitmapWidth, which matches the
        // width given to spuencode.
        const size_t want = size_t(width) * size_t(height);
        const size_t got = std::fread(bitmap.data(), 1, want, file.f);
        (void)got;  // a short raster leaves the rest transparent
    } else if (size_t(width) * size_t(height) > bitmap.size()) {
        // The encoder reads width * height bytes, so a larger size needs a larger bitmap even
        // though no raster was loaded.
        bitmap.assign(size_t(width) * size_t(height), 0);
    }
    return spuencode(unit, bufferSize, bitmap.data(), width, height, 0, 0, log);
}

}  // namespace qorv
