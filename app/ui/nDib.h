// nDib: the picture of iDib. Pictures of 8 bits or fewer are shown in gray
// levels (a picture keeps no colour table).
//
//   nDib* still = nDib::New();
//   still->Create(720, 576, 24, frame);
//   still->Draw(dc, 0, 0, 160, 120, 0, nullptr);   // letterboxed thumbnail
//   still->SaveBmp("still.bmp");
//   still->Release();
#pragma once

#include "iDib.h"

class nDib : public iDib {
public:
    nDib();
    nDib(const nDib&) = delete;
    nDib& operator=(const nDib&) = delete;
    static nDib* New();

    // Stores "Head" and "Pixels"; a loaded header that does not describe
    // the stored pixel bytes leaves the picture empty.
    void Serialize(iArchive* archive) override;
    BOOL SaveBmp(const char* path, int unused = 0) override;
    bool Scale(int width, int height, int mode, nDib** out) override;
    bool Draw(HDC dc, int x, int y, int width, int height, int mode, RECT* out) override;
    BOOL Create(int width, int height, int bitsPerPixel, const void* pixels) override;
    void Release() override;
    nDib* Assign(iArchiveItem* other) override;
    virtual ~nDib();

    const BITMAPINFOHEADER& GetHeader() const { return m_header; }
    const BYTE* GetPixels() const { return m_pPixels; }
    BYTE* GetPixels() { return m_pPixels; }
    int GetWidth() const { return m_header.biWidth; }
    int GetHeight() const { return m_header.biHeight; }
    bool IsEmpty() const { return m_pPixels == nullptr; }

    // The bytes of a picture's rows, or 0 for a size no picture can have.
    static DWORD ImageSize(int width, int height, int bitsPerPixel);

private:
    void Empty();

    BITMAPINFOHEADER m_header;
    BITMAPINFO* m_pInfo;
    BYTE* m_pPixels = nullptr;
};
