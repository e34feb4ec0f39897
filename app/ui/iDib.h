// iDib: a device-independent picture held in memory (a BITMAPINFOHEADER and
// bottom-up pixel rows, each padded to 4 bytes), which can be drawn fitted
// into a rectangle, scaled, stored in the XML archive and written as BMP.
//
// Draw and Scale modes: 0 fits the picture centred, keeping its aspect, and
// fills the rest of the rectangle black; 1 stretches it over the rectangle;
// 2 fits it centred without the fill; 3 fits it at the rectangle's top-left
// corner. Other modes draw the picture at its own size at the origin.
#pragma once

#include "iArchive.h"

#include <windows.h>

class nDib;

class iDib : public iArchiveItem {
public:
    // Serialize (from iArchiveItem) comes first.
    virtual BOOL SaveBmp(const char* path, int unused = 0) = 0;
    // A picture of the fitted or requested size: handed out through out
    // (the caller's), or taken over by this picture when out is null.
    virtual bool Scale(int width, int height, int mode, nDib** out) = 0;
    // Without a DC only computes the rectangle: true when out was given.
    virtual bool Draw(HDC dc, int x, int y, int width, int height, int mode, RECT* out) = 0;
    virtual BOOL Create(int width, int height, int bitsPerPixel, const void* pixels) = 0;
    // Frees the pixels and deletes the object.
    virtual void Release() = 0;
    // A copy of another nDib; anything else leaves this picture as it is.
    virtual nDib* Assign(iArchiveItem* other) = 0;

protected:
    ~iDib() = default;
};
