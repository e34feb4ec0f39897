/*
 * Keeps a still picture either as planar byte arrays or as a GDI bitmap, and draws image files and
 * text into the bitmap. Create settles the form; drawing and copying tell the forms apart by
 * testing dc, bitmap or pixels, which stay null in a planar picture. The bitmap sits in the memory
 * DC only while something is drawn: LoadImage and DrawTextRect1 select it, draw, and put the
 * former bitmap back.
 */
#include "YUVPicture.h"

#include <cstring>

#include "DebugTrace.h"
#include "SdlImageBinding.h"
#include "iDib.h"

SIZE YUVPicture::StandardSize(int standard)
{
    switch (standard) {
    case 1:
        return {352, 288};
    case 2:
        return {352, 240};
    case 4:
    case 6:
        return {704, 480};
    default:
        return {704, 576};
    }
}

YUVPicture::YUVPicture(int width, int height, int format)
{
    Create(width, height, format);
}

YUVPicture::YUVPicture(int standard)
{
    SIZE size = StandardSize(standard);
    Create(size.cx, size.cy, RGB);
}

YUVPicture::~YUVPicture()
{
    Clear();
}

// Whatever the picture held before is forgotten here, not freed, so a picture already in use needs
// Clear first.
void YUVPicture::Create(int newWidth, int newHeight, int newFormat)
{
    y = cb = cr = nullptr;
    dc = nullptr;
    bitmap = nullptr;
    pixels = nullptr;
    if (newFormat == RGB) {
        dc = ::CreateCompatibleDC(nullptr);
        header = {};
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = newWidth;
        // A positive height makes the section's rows bottom-up, the order in which CopyPixelsTo
        // passes them on.
        header.biHeight = newHeight;
        header.biPlanes = 1;
        header.biBitCount = 24;
        header.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap = ::CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels = static_cast<BYTE*>(bits);
        HGDIOBJ previous = ::SelectObject(dc, bitmap);
        ::SetBkColor(dc, 0);
        ::SelectObject(dc, previous);
    } else {
        size_t luma = static_cast<size_t>(newWidth) * newHeight;
        // 4:2:0 halves the chroma in both directions: 704 x 576 gives 405504 luma bytes and 101376
        // in each chroma plane.
        size_t chroma = newFormat == YUV420 ? luma / 4 : luma;
        y = new BYTE[luma];
        cb = new BYTE[chroma];
        cr = new BYTE[chroma];
        std::memset(y, 250, luma);
        std::memset(cb, 128, chroma);
        std::memset(cr, 128, chroma);
    }
    width = newWidth;
    height = newHeight;
    format = newFormat;
}

void YUVPicture::Clear()
{
    delete[] y;
    delete[] cb;
    delete[] cr;
    // Null pointers and handles make a second Clear harmless, such as the destructor's after an
    // explicit one.
    y = cb = cr = nullptr;
    if (dc)
        ::DeleteDC(dc);
    if (bitmap)
        ::DeleteObject(bitmap);
    dc = nullptr;
    bitmap = nullptr;
    pixels = nullptr;
}

bool YUVPicture::CopyPixelsTo(iDib* picture) const
{
    if (!picture || !pixels)
        return false;
    // What GDI drew into the section may still be queued.
    ::GdiFlush();
    return picture->Create(width, height, 24, pixels) != FALSE;
}

// The file is decoded, converted to 24 bits and only then stretched into the section, so each -1
// is returned before the bitmap is touched.
int YUVPicture::LoadImage(const char* path, int left, int top, int right, int bottom)
{
    if (!path || !*path || !dc || !bitmap)
        return -1;
    const SdlImageCalls* sdl = BindSdlImage();
    if (!sdl)
        return -1;
    SDL_Surface* loaded = sdl->load(path);
    if (!loaded)
        return -1;
    // 24 bits, bytes blue, green, red in memory: the DIB's own order.
    SDL_PixelFormat target = {};
    target.format = SDL_PIXELFORMAT_BGR24;
    target.BitsPerPixel = 24;
    target.BytesPerPixel = 3;
    target.Rmask = 0xFF0000;
    target.Gmask = 0xFF00;
    target.Bmask = 0xFF;
    target.Rshift = 16;
    target.Gshift = 8;
    target.Bshift = 0;
    SDL_Surface* converted = sdl->convert(loaded, &target, 0);
    // The conversion made a surface of its own, so the loaded one can go whether or not it
    // succeeded.
    sdl->free(loaded);
    if (!converted)
        return -1;

    HGDIOBJ previousBitmap = ::SelectObject(dc, bitmap);
    HPALETTE previousPalette = ::SelectPalette(dc, nullptr, FALSE);
    ::RealizePalette(dc);
    ::SetStretchBltMode(dc, HALFTONE);
    // The surface's rows are top-down and padded to its pitch, which a DIB
    // row of the same pitch describes exactly when the pitch is the width's
    // 4-byte multiple; otherwise go through a packed copy.
    BITMAPINFOHEADER source = {};
    source.biSize = sizeof(source);
    source.biWidth = converted->w;
    // The negative height declares the rows top-down; StretchDIBits then turns them the right way
    // up for the bottom-up section.
    source.biHeight = -converted->h;
    source.biPlanes = 1;
    source.biBitCount = 24;
    source.biCompression = BI_RGB;
    // Rounds the row up to 4 bytes: 5 pixels take 15 bytes, 15 + 3 = 18, and clearing the low two
    // bits leaves 16.
    int dibPitch = (converted->w * 3 + 3) & ~3;
    const BYTE* bits = static_cast<const BYTE*>(converted->pixels);
    BYTE* packed = nullptr;
    if (converted->pitch != dibPitch) {
        // The trailing parentheses zero the buffer, so the padding after each copied row is
        // defined.
        packed = new BYTE[static_cast<size_t>(dibPitch) * converted->h]();
        for (int row = 0; row < converted->h; ++row)
            std::memcpy(packed + static_cast<size_t>(row) * dibPitch, bits + static_cast<size_t>(row) * converted->pitch,
                        static_cast<size_t>(converted->w) * 3);
        bits = packed;
    }
    ::StretchDIBits(dc, left, top, right - left, bottom - top, 0, 0, converted->w, converted->h, bits,
                    reinterpret_cast<BITMAPINFO*>(&source), DIB_RGB_COLORS, SRCCOPY);
    ::GdiFlush();
    // bits points into either this copy or the converted surface, so both have to last until the
    // stretch is done.
    delete[] packed;
    sdl->free(converted);
    ::SelectObject(dc, previousBitmap);
    if (previousPalette)
        ::SelectPalette(dc, previousPalette, FALSE);
    return 0;
}

int YUVPicture::DrawTextRect1(RECT* rect, int, const char* text, HFONT font, COLORREF colour, UINT flags)
{
    DbgLog((LOG_TRACE, 2, "YUVPicture::DrawTextRect1 %s", text ? text : ""));
    // 0 comes back here as well as after drawing, so the result does not tell whether text
    // appeared.
    if (!dc || !bitmap || !rect)
        return 0;
    HGDIOBJ previousBitmap = ::SelectObject(dc, bitmap);
    ::SetBkMode(dc, TRANSPARENT);
    // The font must be out of the DC again on return: DrawTextRect2 deletes its font straight
    // afterwards, and GDI does not delete a selected one.
    HGDIOBJ previousFont = ::SelectObject(dc, font);
    ::SetTextColor(dc, colour);
    ::SetTextAlign(dc, TA_LEFT | TA_TOP);
    ::DPtoLP(dc, reinterpret_cast<POINT*>(rect), 2);
    ::DrawTextA(dc, text ? text : "", -1, rect, flags);
    ::GdiFlush();
    ::SelectObject(dc, previousBitmap);
    ::SelectObject(dc, previousFont);
    return 0;
}

int YUVPicture::DrawTextRect2(RECT* rect, int pointSize, const char* text, LOGFONT* font, COLORREF colour, UINT flags)
{
    DbgLog((LOG_TRACE, 2, "YUVPicture::DrawTextRect2 %s", text ? text : ""));
    if (!font)
        return -1;
    font->lfWeight = FW_NORMAL;
    // A negative height asks for the character height without internal leading: 20 points at 96
    // dpi give -27.
    font->lfHeight = -::MulDiv(pointSize, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
    font->lfEscapement = 0;
    HFONT made = ::CreateFontIndirectA(font);
    int result = DrawTextRect1(rect, pointSize, text, made, colour, flags);
    if (made)
        ::DeleteObject(made);
    return result;
}
