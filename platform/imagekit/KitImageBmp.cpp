// Reading and writing the BMP files of a skin. Skin folders come from
// outside the program, so every size and offset of a file is checked
// against the bytes it really has before a pixel is read.
#include "KitImage.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An empty file still returns true, and Decode's size check turns it away. The loop stops once
// more than 256 MiB are held, so a huge file arrives cut short and is judged by the bytes that
// were kept.
bool ReadFile(const char* path, std::vector<BYTE>& bytes)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    bytes.clear();
    BYTE chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > 256u * 1024 * 1024)
            break;
    }
    std::fclose(file);
    return true;
}

unsigned Get16(const BYTE* p)
{
    return p[0] | (p[1] << 8);
}
// The top byte is cast to unsigned first, because shifting a value of 128 or more left by 24 would
// overflow a signed int.
unsigned Get32(const BYTE* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned>(p[3]) << 24);
}
void Put16(BYTE* p, unsigned v)
{
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}
void Put32(BYTE* p, unsigned v)
{
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

// Checks the headers, then the palette, then the pixel range, and only then creates the image, so
// the row loop needs no bounds checks of its own.
bool Decode(const std::vector<BYTE>& file, KitImage& image)
{
    const size_t size = file.size();
    if (size < 14 + 40 || file[0] != 'B' || file[1] != 'M')
        return false;
    const BYTE* info = file.data() + 14;
    unsigned headerSize = Get32(info);
    // The test above guarantees at least 54 bytes, so size - 14 cannot wrap.
    if (headerSize < 40 || headerSize > size - 14)
        return false;
    int width = static_cast<int>(Get32(info + 4));
    int height = static_cast<int>(Get32(info + 8));
    unsigned planes = Get16(info + 12), bits = Get16(info + 14), compression = Get32(info + 16);
    unsigned colorsUsed = Get32(info + 32);
    bool topDown = height < 0;
    if (topDown)
        height = -height;
    // The 16384 limit also bounds the size arithmetic below: 32-bit pixels need at most 65536 *
    // 16384 bytes, which fits a 32-bit size_t.
    if (planes != 1 || width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return false;
    if (compression != BI_RGB)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;

    std::vector<RGBQUAD> palette;
    if (bits <= 8) {
        // Zero colours used means a full table, such as 256 entries at 8 bits; a larger count is
        // cut to that.
        unsigned entries = colorsUsed ? colorsUsed : (1u << bits);
        if (entries > (1u << bits))
            entries = 1u << bits;
        size_t paletteAt = 14 + size_t(headerSize);
        if (paletteAt + size_t(entries) * 4 > size)
            return false;
        palette.resize(entries);
        std::memcpy(palette.data(), file.data() + paletteAt, size_t(entries) * 4);
    }
    unsigned offset = Get32(file.data() + 10);
    // File rows are padded to four bytes: 5 pixels at 24 bits give (120 + 31) / 32 = 4 words, 16
    // bytes.
    size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
    // The offset is compared first, so the subtraction cannot wrap.
    if (offset > size || stride * height > size - offset)
        return false;
    if (!image.Create(width, height))
        return false;

    // Gray means that entry i is the colour (i, i, i), so an index is its own brightness. A black
    // and white 1-bit palette fails, since its entry 1 is 255, and images without a palette are
    // not gray.
    bool gray = !palette.empty();
    for (size_t i = 0; i < palette.size() && gray; ++i)
        gray = palette[i].rgbRed == i && palette[i].rgbGreen == i && palette[i].rgbBlue == i;

    // GDI batches drawing calls, so pending ones are finished before the bits are accessed
    // directly.
    GdiFlush();
    const BYTE* pixels = file.data() + offset;
    for (int y = 0; y < height; ++y) {
        const BYTE* row = pixels + stride * (topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            BYTE r = 0, g = 0, b = 0;
            if (bits <= 8) {
                unsigned index;
                if (bits == 8)
                    index = row[x];
                else if (bits == 4)
                    index = (row[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F;
                else
                    index = (row[x / 8] >> (7 - (x & 7))) & 1;
                // An index beyond a short palette leaves the pixel black.
                if (index < palette.size()) {
                    r = palette[index].rgbRed;
                    g = palette[index].rgbGreen;
                    b = palette[index].rgbBlue;
                }
            } else if (bits == 16) {
                unsigned v = Get16(row + x * 2);  // 5-5-5
                // Scales 0..31 to 0..255: 31 becomes 255 and 16 becomes 131.
                r = BYTE(((v >> 10) & 31) * 255 / 31);
                g = BYTE(((v >> 5) & 31) * 255 / 31);
                b = BYTE((v & 31) * 255 / 31);
            } else {
                const BYTE* p = row + x * (bits / 8);
                b = p[0];
                g = p[1];
                r = p[2];
            }
            // The image keeps its bottom row first in memory, three bytes per pixel in blue,
            // green, red order.
            BYTE* d = image.GetBits() + size_t(image.GetStride()) * (height - 1 - y) + x * 3;
            d[0] = b;
            d[1] = g;
            d[2] = r;
        }
    }
    image.SetGrayFlag(gray);
    return true;
}

}  // namespace

// The old picture is dropped first, so a failed load leaves the image empty.
bool KitImage::LoadBmp(const char* path)
{
    Destroy();
    if (!path || !*path)
        return false;
    std::vector<BYTE> file;
    // The name with ".bmp" added is tried only when the plain name cannot be opened, not when its
    // content is rejected.
    if (!ReadFile(path, file) && !ReadFile((std::string(path) + ".bmp").c_str(), file))
        return false;
    if (!Decode(file, *this)) {
        Destroy();
        return false;
    }
    return true;
}

bool KitImage::SaveBmp(const char* path) const
{
    if (!IsValid() || !path)
        return false;
    const bool gray = m_bGray;
    const unsigned bits = gray ? 8 : 24;
    const size_t stride = ((size_t(m_nWidth) * bits + 31) / 32) * 4;
    const size_t paletteSize = gray ? 256 * 4 : 0;
    const size_t offset = 14 + 40 + paletteSize;
    // The zero fill supplies the row padding and the header fields not set below, among them
    // compression, where 0 is BI_RGB.
    std::vector<BYTE> file(offset + stride * m_nHeight, 0);
    file[0] = 'B';
    file[1] = 'M';
    Put32(&file[2], unsigned(file.size()));
    Put32(&file[10], unsigned(offset));
    BYTE* info = &file[14];
    Put32(info, 40);
    Put32(info + 4, unsigned(m_nWidth));
    Put32(info + 8, unsigned(m_nHeight));
    Put16(info + 12, 1);
    Put16(info + 14, bits);
    Put32(info + 20, unsigned(stride * m_nHeight));
    if (gray) {
        Put32(info + 32, 256);
        for (unsigned i = 0; i < 256; ++i) {
            BYTE* entry = &file[54 + i * 4];
            entry[0] = entry[1] = entry[2] = BYTE(i);
        }
    }
    GdiFlush();
    for (int y = 0; y < m_nHeight; ++y) {
        BYTE* row = &file[offset + stride * (m_nHeight - 1 - y)];
        for (int x = 0; x < m_nWidth; ++x) {
            const BYTE* p = PixelAt(x, y);
            // A gray pixel is stored as its first byte, which serves as the index into the ramp
            // written above.
            if (gray)
                row[x] = p[0];
            else
                std::memcpy(row + x * 3, p, 3);
        }
    }
    FILE* out = std::fopen(path, "wb");
    if (!out)
        return false;
    bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // Closing flushes buffered data and can fail itself, so it is called even after a short write
    // and both results count.
    return std::fclose(out) == 0 && written;
}
