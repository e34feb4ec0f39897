/*
 * Fills a DirectShow media type for uncompressed RGB24 video, with the image size computed from
 * padded rows.
 */
#include "Rgb24VideoType.h"

#include <cstdlib>

long Rgb24Bytes(LONG width, LONG height)
{
    // Rows round up to four bytes: width 5 needs 15 and takes 16. The height's sign does not
    // count, so 5 x -2 gives 32.
    return ((width * 3 + 3) & ~3) * std::labs(height);
}

HRESULT SetRgb24VideoType(CMediaType* mt, LONG width, LONG height, REFERENCE_TIME avgTimePerFrame)
{
    VIDEOINFOHEADER vih = {};
    vih.AvgTimePerFrame = avgTimePerFrame;
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = width;
    vih.bmiHeader.biHeight = height;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = 24;
    vih.bmiHeader.biCompression = BI_RGB;
    vih.bmiHeader.biSizeImage = static_cast<DWORD>(Rgb24Bytes(width, height));
    mt->InitMediaType();
    mt->SetType(&MEDIATYPE_Video);
    mt->SetSubtype(&MEDIASUBTYPE_RGB24);
    mt->SetFormatType(&FORMAT_VideoInfo);
    mt->SetTemporalCompression(FALSE);
    mt->SetSampleSize(vih.bmiHeader.biSizeImage);
    // SetFormat copies the local header and returns null when it cannot allocate.
    return mt->SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof(vih)) ? S_OK : E_OUTOFMEMORY;
}
