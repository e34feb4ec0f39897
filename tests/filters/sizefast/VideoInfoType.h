// A video type with a VIDEOINFOHEADER of the given size and depth, as the
// resizers' tests hand them to the filters.
#pragma once

#include <DShowBase.h>

inline CMediaType VideoInfoType(const GUID& subtype, LONG width, LONG height, WORD bits, DWORD compression = BI_RGB)
{
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    ZeroMemory(vih, sizeof *vih);
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = width;
    vih->bmiHeader.biHeight = height;
    vih->bmiHeader.biBitCount = bits;
    vih->bmiHeader.biCompression = compression;
    return mt;
}
