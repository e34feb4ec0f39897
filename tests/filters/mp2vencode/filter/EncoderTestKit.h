// What the encoder's tests and benchmark share: COM for the test's
// thread, a filter's pin by index and an uncompressed video type.
#pragma once

#include <DShowBase.h>

namespace enctest {

struct ComScope {
    explicit ComScope(DWORD model = COINIT_MULTITHREADED) { CoInitializeEx(nullptr, model); }
    ~ComScope() { CoUninitialize(); }
};

// The pin at index (0 input, 1 output, 2 preview on the encoder); a
// reference, or null.
inline IPin* PinAt(IBaseFilter* f, int index)
{
    IEnumPins* e = nullptr;
    IPin* pin = nullptr;
    if (FAILED(f->EnumPins(&e)))
        return nullptr;
    e->Skip(index);
    e->Next(1, &pin, nullptr);
    e->Release();
    return pin;
}

// A FORMAT_VideoInfo type of the given picture, its image size and sample
// size set from the depth.
inline CMediaType VideoInfoType(const GUID& subtype, LONG width, LONG height, WORD bits, DWORD compression,
                                REFERENCE_TIME frame = 400000)
{
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    ZeroMemory(vih, sizeof *vih);
    vih->AvgTimePerFrame = frame;
    BITMAPINFOHEADER& h = vih->bmiHeader;
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = compression;
    h.biSizeImage = width * (height < 0 ? -height : height) * bits / 8;
    mt.SetSampleSize(h.biSizeImage);
    return mt;
}

}  // namespace enctest
