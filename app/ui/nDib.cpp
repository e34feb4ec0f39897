/*
 * Holds an uncompressed picture as a BITMAPINFOHEADER and one malloc block of pixels, and stores,
 * saves, draws and scales it. ImageSize gives the size of the block: Create allocates by it, and
 * Serialize checks loaded data against it. The header can outlast the pixels, so m_pPixels tells
 * whether there is a picture to draw. Draw works out the placement and paints; Scale calls it
 * first without a device context to learn the size, then again to paint into a bitmap whose pixels
 * it reads back.
 */
#include "nDib.h"

#include "AfxFile.h"
#include "FitRectToAspect.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

bool KnownDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The header with a gray colour table for pictures that need one: GDI reads
// a table after the header of every picture of 8 bits or fewer.
struct DrawInfo {
    // Spreads the gray levels evenly from black to white. At 4 bits there are 16 entries, 17
    // apart: entry 1 is 17 and entry 15 is 255. At 1 bit the two entries are 0 and 255. Deeper
    // pictures keep an empty table.
    explicit DrawInfo(const BITMAPINFOHEADER& header)
    {
        std::memset(this, 0, sizeof *this);
        info.bmiHeader = header;
        if (header.biBitCount <= 8) {
            int entries = 1 << header.biBitCount;
            for (int i = 0; i < entries; ++i) {
                BYTE level = static_cast<BYTE>(i * 255 / (entries - 1));
                colours[i] = RGBQUAD{level, level, level, 0};
            }
            info.bmiHeader.biClrUsed = static_cast<DWORD>(entries);
        }
    }
    BITMAPINFO info;
    RGBQUAD colours[256];
};

}  // namespace

// m_pInfo points into this very object, so a memberwise copy would refer to the header of its
// source.
nDib::nDib() : m_pInfo(reinterpret_cast<BITMAPINFO*>(&m_header))
{
    std::memset(&m_header, 0, sizeof m_header);
}

nDib* nDib::New()
{
    return new nDib;
}

nDib::~nDib()
{
    std::free(m_pPixels);
}

void nDib::Release()
{
    // The object deletes itself, so it must come from New or plain new, and the pointer is dead
    // afterwards.
    Empty();
    delete this;
}

void nDib::Empty()
{
    // Only the pixels go; the header keeps describing the freed picture until it is set again.
    std::free(m_pPixels);
    m_pPixels = nullptr;
}

DWORD nDib::ImageSize(int width, int height, int bitsPerPixel)
{
    // A result of 0 means that there is nothing to allocate. The height may be negative, which
    // marks a top-down picture.
    if (width <= 0 || height == 0 || bitsPerPixel <= 0 || bitsPerPixel > 32)
        return 0;
    unsigned long long rows = static_cast<unsigned long long>(std::llabs(height));
    // Rows are padded to whole groups of four bytes. A width of 5 at 24 bits is 120 bits, which
    // rounds up to 4 groups or 16 bytes; a height of -3 then gives 48 bytes. The 64-bit arithmetic
    // keeps large sizes from wrapping before the limit below, which also lets the result fit an
    // int.
    unsigned long long stride = ((static_cast<unsigned long long>(width) * bitsPerPixel + 31) / 32) * 4;
    unsigned long long size = stride * rows;
    return size > 0x7FFFFFFFull ? 0 : static_cast<DWORD>(size);
}

BOOL nDib::Create(int width, int height, int bitsPerPixel, const void* pixels)
{
    m_header.biSize = sizeof(BITMAPINFOHEADER);
    m_header.biWidth = width;
    m_header.biHeight = height;
    m_header.biPlanes = 1;
    m_header.biBitCount = static_cast<WORD>(bitsPerPixel);
    m_header.biCompression = BI_RGB;
    m_header.biSizeImage = ImageSize(width, height, bitsPerPixel);
    // The old block is freed before the copy, so pixels must not point into it. The source must
    // hold biSizeImage bytes with padded rows; when it is null, the new block is left
    // uninitialized.
    Empty();
    if (m_header.biSizeImage) {
        m_pPixels = static_cast<BYTE*>(std::malloc(m_header.biSizeImage));
        if (m_pPixels && pixels)
            std::memcpy(m_pPixels, pixels, m_header.biSizeImage);
    }
    return TRUE;
}

nDib* nDib::Assign(iArchiveItem* other)
{
    // Null or another kind of item leaves this picture unchanged. Assigning a picture to itself is
    // skipped because Create would free the very pixels it is about to copy.
    nDib* source = dynamic_cast<nDib*>(other);
    if (source && source != this)
        Create(source->m_header.biWidth, source->m_header.biHeight, source->m_header.biBitCount, source->m_pPixels);
    return this;
}

void nDib::Serialize(iArchive* archive)
{
    if (archive->IsStoring()) {
        archive->WriteBinary("Head", &m_header, sizeof m_header);
        archive->WriteBinary("Pixels", m_pPixels, m_pPixels ? static_cast<int>(m_header.biSizeImage) : 0);
        return;
    }
    BITMAPINFOHEADER header = {};
    archive->ReadBinary("Head", &header, sizeof header);
    // The stored pixel bytes: two hexadecimal digits each.
    CString hex;
    archive->ReadString("Pixels", hex);
    // The amount of data is known from the text before any allocation: 96 digits stand for 48
    // bytes.
    DWORD stored = static_cast<DWORD>(hex.GetLength() / 2);
    Empty();
    // A damaged or foreign file: its header must describe exactly the
    // pixels that are there, or drawing would read past them.
    bool sound = header.biSize == sizeof header && header.biPlanes == 1 && header.biCompression == BI_RGB &&
                 KnownDepth(header.biBitCount) &&
                 header.biSizeImage == ImageSize(header.biWidth, header.biHeight, header.biBitCount) &&
                 stored == header.biSizeImage;
    // Nothing of a rejected header is kept, so the object ends as a zero-sized picture without
    // pixels.
    if (!sound) {
        std::memset(&m_header, 0, sizeof m_header);
        return;
    }
    m_header = header;
    if (!m_header.biSizeImage)
        return;
    m_pPixels = static_cast<BYTE*>(std::malloc(m_header.biSizeImage));
    if (m_pPixels)
        archive->ReadBinary("Pixels", m_pPixels, static_cast<int>(m_header.biSizeImage));
}

BOOL nDib::SaveBmp(const char* path, int)
{
    if (!path)
        return FALSE;
    try {
        CFile file;
        if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
            return FALSE;
        DWORD imageSize = m_pPixels ? m_header.biSizeImage : 0;
        BITMAPFILEHEADER fileHeader = {};
        fileHeader.bfType = 0x4D42;  // "BM"
        // The file header takes 14 bytes and is followed by the picture header and the pixels.
        // With a 40-byte picture header and 48 bytes of pixels, the pixels start at 54 and the
        // file size is 102.
        fileHeader.bfSize = 14 + m_header.biSize + imageSize;
        fileHeader.bfOffBits = 14 + m_header.biSize;
        file.Write(&fileHeader, 14);
        file.Write(&m_header, m_header.biSize);
        if (imageSize)
            file.Write(m_pPixels, imageSize);
        file.Close();
    } catch (CException* error) {
        // A caught CException must be freed through its own Delete; the failure becomes a plain
        // FALSE for the caller.
        error->Delete();
        return FALSE;
    }
    return TRUE;
}

bool nDib::Draw(HDC dc, int x, int y, int width, int height, int mode, RECT* out)
{
    RECT target = {x, y, x + width, y + height};
    RECT picture = {0, 0, m_header.biWidth, std::abs(m_header.biHeight)};
    RECT placed = picture;
    // Mode 0 blackens the target first and then places the picture as mode 2 does. Mode 1
    // stretches it over the whole target. Mode 3 takes the fitted size but moves it to the
    // target's top left corner. Other modes keep the picture's own size.
    switch (mode) {
    case 0:
        if (dc) {
            HBRUSH black = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
            ::FillRect(dc, &target, black);
        }
        FitRectToAspect(&target, &placed);
        break;
    case 1:
        placed = target;
        break;
    case 2:
        FitRectToAspect(&target, &placed);
        break;
    case 3:
        FitRectToAspect(&target, &placed);
        ::OffsetRect(&placed, target.left - placed.left, target.top - placed.top);
        break;
    default:
        break;
    }
    // The placement is handed out before anything is painted, so a call with a null dc serves as a
    // pure size query, as in Scale.
    if (out)
        *out = placed;
    if (!dc)
        return out != nullptr;
    if (!m_pPixels)
        return false;
    int previous = ::SetStretchBltMode(dc, HALFTONE);
    DrawInfo info(m_header);
    // The source height is positive even for a top-down picture; the negative height stays in the
    // header, where it tells GDI the order of the rows.
    int lines = ::StretchDIBits(dc, placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top, 0,
                                0, picture.right, picture.bottom, m_pPixels, &info.info, DIB_RGB_COLORS, SRCCOPY);
    // A previous mode of 0 means that setting the mode failed, so there is nothing to restore.
    if (previous != HALFTONE && previous != 0)
        ::SetStretchBltMode(dc, previous);
    return lines > 0;
}

bool nDib::Scale(int width, int height, int mode, nDib** out)
{
    // The result should be just as large as the fitted picture, with no offset. Mode 3 places it
    // at 0,0, so that the right and bottom edges read below are also its width and height.
    if (mode == 2)
        mode = 3;
    RECT size;
    Draw(nullptr, 0, 0, width, height, mode, &size);
    int newWidth = width, newHeight = height;
    if (mode == 3) {
        newWidth = size.right;
        newHeight = size.bottom;
    }
    nDib* scaled = New();
    scaled->Create(newWidth, newHeight, m_header.biBitCount, nullptr);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    DrawInfo info(scaled->m_header);
    void* bits = nullptr;
    HBITMAP section = ::CreateDIBSection(screen, &info.info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ::ReleaseDC(nullptr, screen);
    if (memory && section && scaled->m_pPixels) {
        // GetDIBits needs a bitmap that is not selected into a device context, so the old object
        // goes back in before the pixels are read.
        HGDIOBJ previous = ::SelectObject(memory, section);
        Draw(memory, 0, 0, newWidth, newHeight, mode, nullptr);
        ::SelectObject(memory, previous);
        ::GetDIBits(memory, section, 0, static_cast<UINT>(std::abs(newHeight)), scaled->m_pPixels, &info.info,
                    DIB_RGB_COLORS);
    }
    if (section)
        ::DeleteObject(section);
    if (memory)
        ::DeleteDC(memory);
    // With out, the caller owns the new picture and must release it. Without it, this picture
    // takes over the scaled size and a copy of the pixels, and the temporary one is released.
    if (out) {
        *out = scaled;
    } else {
        Create(newWidth, newHeight, m_header.biBitCount, scaled->m_pPixels);
        scaled->Release();
    }
    return true;
}
