// MenuPicture: the start menu's picture in one of the six menu standards
// (1 VCD 25 Hz 352x288, 2 VCD 29.97 Hz 352x240, 3/4 SVCD 704x576/704x480,
// 5/6 DVD 704x576/704x480): thumbnails with labels laid out from a fixed
// table, and the finished picture encoded as an MPEG still.
//
//   MenuPicture menu(5);
//   menu.DrawThumbnails(entries);                       // 1..10 thumbnails
//   int rc = menu.EncodeStill("menu.m2v", nullptr);     // 0, -1 failed, -2 no file
#pragma once

#include <vector>

#include "YUVPicture.h"

class iDib;

struct ThumbnailEntry {
    int reserved = 0;
    iDib* thumbnail = nullptr;  // may be null
    char title[256] = {};
    LOGFONT* font = nullptr;
    COLORREF colour = 0;
    int pointSize = 16;
};

class MenuPicture : public YUVPicture {
public:
    explicit MenuPicture(int standard);
    ~MenuPicture();

    // Thumbnail index of the layout for layout + 1 thumbnails; scaled to
    // the picture for the VCD standards when scaled is set.
    RECT* GetThumbRect(RECT* out, int layout, int index, bool scaled) const;
    // The table's rectangle of the full-size menu; (0,0,0,0) beyond it.
    static RECT LayoutRect(int layout, int index);
    void DrawThumbnails(std::vector<ThumbnailEntry> entries);
    // The picture as an MPEG still into the elementary-stream file, then,
    // for VCD and SVCD and a non-null program-stream path, multiplexed into
    // a still-picture program stream.
    int EncodeStill(const char* elementaryPath, const char* programPath);

    // The Y, Cb and Cr values of one RGB pixel as the still encoder
    // converts it.
    static void ConvertPixel(int red, int green, int blue, BYTE& y, BYTE& cb, BYTE& cr);

    int standard = 0;
};
