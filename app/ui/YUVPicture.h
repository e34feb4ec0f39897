// YUVPicture: a still picture of a given size, held either as a 24-bit DIB
// section with its own memory DC (format 2, drawable with GDI; rows
// bottom-up, bytes blue, green, red) or as planar Y, Cb and Cr bytes
// (format 0 4:2:0, format 1 4:4:4; new planes hold 250 / 128 / 128).
//
//   YUVPicture picture(704, 576, YUVPicture::RGB);
//   picture.LoadImage("back.png", 0, 0, 704, 576);     // 0, or -1: untouched
//   RECT r = {8, 20, 688, 77};
//   picture.DrawTextRect2(&r, 20, "Holiday", &font, RGB(255, 255, 255), 0x25);
#pragma once

#include <windows.h>

class iDib;

class YUVPicture {
public:
    enum Format { YUV420 = 0, YUV444 = 1, RGB = 2 };

    YUVPicture(int width, int height, int format);
    // The size of a menu standard code (MenuPicture), format RGB.
    explicit YUVPicture(int standard);
    YUVPicture(const YUVPicture&) = delete;
    YUVPicture& operator=(const YUVPicture&) = delete;
    ~YUVPicture();

    void Create(int width, int height, int format);
    // The picture file stretched into the rectangle; -1 (picture untouched)
    // when it cannot be loaded.
    int LoadImage(const char* path, int left, int top, int right, int bottom);
    // The RGB picture's pixels as a 24-bit picture of its size; false for
    // a planar picture or when the picture cannot be made.
    bool CopyPixelsTo(iDib* picture) const;
    // Draws text into the rectangle with DrawText flags; the size is unused.
    int DrawTextRect1(RECT* rect, int size, const char* text, HFONT font, COLORREF colour, UINT format);
    // The same with a font made from the description at the point size
    // (written back into it: normal weight, the height); -1 without one.
    int DrawTextRect2(RECT* rect, int pointSize, const char* text, LOGFONT* font, COLORREF colour, UINT format);
    void Clear();

    // The picture size of a menu standard code (1..6; others 704 x 576).
    static SIZE StandardSize(int standard);

    int width = 0;
    int height = 0;
    BYTE* y = nullptr;
    BYTE* cb = nullptr;
    BYTE* cr = nullptr;
    BITMAPINFOHEADER header = {};
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    BYTE* pixels = nullptr;
    int format = 0;
};
