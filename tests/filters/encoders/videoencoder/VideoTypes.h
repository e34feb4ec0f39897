// The I420 input type the encoder tests hand their sources.
#pragma once

#include <cstring>

#include <DShowBase.h>
#include <uuids.h>

#include <dshow_subtypes.h>

// Builds an uncompressed type with 12 bits a pixel. avg counts 100 ns units, so the default 400000
// is 40 ms a frame, or 25 frames a second.
inline CMediaType I420VideoType(LONG w, LONG h, REFERENCE_TIME avg = 400000)
{
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&MEDIASUBTYPE_I420);
    mt.SetFormatType(&FORMAT_VideoInfo);
    auto* v = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    // The fields not set below, such as the source and target rectangles, must read as zero.
    std::memset(v, 0, sizeof *v);
    v->AvgTimePerFrame = avg;
    v->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    v->bmiHeader.biWidth = w;
    v->bmiHeader.biHeight = h;
    v->bmiHeader.biBitCount = 12;
    v->bmiHeader.biCompression = MAKEFOURCC('I', '4', '2', '0');
    // At 176x144 this is 38016 bytes.
    v->bmiHeader.biSizeImage = DWORD(w * h * 3 / 2);
    mt.SetSampleSize(ULONG(w * h * 3 / 2));
    return mt;
}
